/*
 * Start builds a TLS context and one TlsListener per site inside an Io bundle, then runs its
 * io_context on one thread; Stop tears these down. Content and faults sit in maps under m_mutex
 * and can be written from any thread. Listeners call Answer for each request: it picks the content
 * or a 404/405, applies the path's fault through TakeFault, and logs the request. The UpdateReply
 * it returns holds the head, the body and how the listener should send them. SetRefusing posts its
 * work to the io thread and waits, because listeners are only touched there.
 */
#include "devserver/update_host.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include <future>
#include <stdexcept>

#include "devserver/tls_listener.h"

namespace devserver {
namespace {

// Codes not listed get a generic phrase, e.g. 405 gives "HTTP/1.1 405 Status".
const char* ReasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

std::string UpdateListXml(const std::string& filesUrl, const std::vector<UpdateListFile>& files) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n  <url>" + filesUrl + "</url>\n";
    for (const UpdateListFile& file : files)
        xml += "  <file md5=\"" + file.md5 + "\" path=\"" + file.path + "\" />\n";
    return xml + "</update>\n";
}

// Content-Length appears only when sendLength is set. declareLength overrides the body size, e.g.
// a 10-byte body with declareLength 500 announces 500. Extra headers follow the fixed ones in list
// order.
std::string UpdateReply::Head() const {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    head += "Server: devserver\r\n";
    head += "Connection: close\r\n";
    if (sendLength)
        head += "Content-Length: " + std::to_string(declareLength.value_or(body.size())) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

// The TLS context outlives the io_context, whose destruction frees the connections still open.
struct UpdateHost::Io {
    // Members are destroyed in reverse order, so any listeners still present go before the work
    // guard and the context.
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    boost::asio::io_context context;
    // Keeps run() from returning while no operation is pending; Stop resets it first so the thread
    // can finish.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        context.get_executor()};
    std::vector<std::unique_ptr<TlsListener>> listeners;
};

UpdateHost::UpdateHost(UpdateHostOptions options) : m_options(std::move(options)) {}

UpdateHost::~UpdateHost() {
    Stop();
}

// A second Start while running does nothing.
void UpdateHost::Start() {
    if (m_running)
        return;
    // Everything is built in a local Io first, so any failure leaves m_io empty and the host
    // stopped; the cause is rethrown in a runtime_error.
    auto io = std::make_unique<Io>();
    try {
        // As the service's update host: TLS 1.2 and newer only, whatever this machine's
        // OpenSSL would allow.
        io->tls.set_options(
            boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
            boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
            boost::asio::ssl::context::no_tlsv1_1);
        io->tls.use_certificate_chain(
            boost::asio::buffer(m_options.certChainPem.data(), m_options.certChainPem.size()));
        io->tls.use_private_key(
            boost::asio::buffer(m_options.keyPem.data(), m_options.keyPem.size()),
            boost::asio::ssl::context::pem);
        for (const char* site : {kSiteUpdate, kSiteUpdateFallback}) {
            auto listener = std::make_unique<TlsListener>(io->context, io->tls, site, *this);
            // Port 0 gives each listener an ephemeral port, which Port reads back later.
            listener->Listen(0);
            io->listeners.push_back(std::move(listener));
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("update host: cannot start: ") + e.what());
    }
    m_io = std::move(io);
    // The thread holds a raw pointer; the host keeps ownership of Io until Stop has joined the
    // thread.
    m_thread = std::thread([io = m_io.get()] { io->context.run(); });
    m_running = true;
}

// The guard is dropped and the context stopped so that run() returns. After the join, the
// listeners and Io are destroyed on this thread while nothing runs them. Stop on a stopped host
// does nothing, so the destructor can always call it.
void UpdateHost::Stop() {
    if (!m_running)
        return;
    m_io->work.reset();
    m_io->context.stop();
    m_thread.join();
    m_io->listeners.clear();
    m_io.reset();
    m_running = false;
}

// A linear search by site name; it throws before Start and after Stop, when m_io is empty, and for
// an unknown site.
uint16_t UpdateHost::Port(const std::string& site) const {
    if (m_io) {
        for (const auto& listener : m_io->listeners) {
            if (listener->site() == site)
                return listener->port();
        }
    }
    throw std::invalid_argument("update host: no site " + site);
}

std::string UpdateHost::HostOf(const std::string& site) const {
    return "127.0.0.1:" + std::to_string(Port(site));
}

// Replaces any earlier content at the path; the lock is needed because Answer reads m_content on
// the io thread.
void UpdateHost::Put(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content[path] = std::move(bytes);
}

void UpdateHost::Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.erase(path);
}

void UpdateHost::ClearContent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.clear();
}

void UpdateHost::SetFault(const std::string& path, UpdateFault fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[path] = std::move(fault);
}

void UpdateHost::ClearFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.erase(path);
}

void UpdateHost::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void UpdateHost::SetRefusing(const std::string& site, bool refusing) {
    if (!m_io)
        throw std::logic_error("update host: not started");
    for (auto& listener : m_io->listeners) {
        if (listener->site() != site)
            continue;
        TlsListener* l = listener.get();
        std::promise<void> done;
        // The lambda uses locals by reference, which stay valid because this thread blocks on the
        // future until the lambda has run. It must therefore not be called from the io thread
        // itself.
        boost::asio::post(m_io->context, [&] {
            if (refusing)
                l->Close();
            else if (!l->IsOpen())
                l->Listen(l->port());
            done.set_value();
        });
        done.get_future().wait();
        return;
    }
    throw std::invalid_argument("update host: no site " + site);
}

// The caller holds m_mutex. A fault bound to the other site is left unused and uncounted. With
// times 2, the first request gets a copy and leaves 1; the second gets one and erases the fault. A
// value of -1 or 0 is never erased.
std::optional<UpdateFault> UpdateHost::TakeFault(const std::string& site, const std::string& path) {
    const auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    UpdateFault& fault = it->second;
    if (!fault.site.empty() && fault.site != site)
        return std::nullopt;
    UpdateFault taken = fault;
    if (fault.times > 0 && --fault.times == 0)
        m_faults.erase(it);
    return taken;
}

UpdateReply UpdateHost::Answer(const HttpRequest& request) {
    UpdateReply reply;
    std::optional<UpdateFault> fault;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_content.find(request.path);
        // A non-GET gets 405 even for a path that has content.
        if (request.method != "GET") {
            reply.status = 405;
            reply.body = "method not allowed\n";
        } else if (it == m_content.end()) {
            reply.status = 404;
            reply.body = "not found\n";
        } else {
            reply.body = it->second;
            reply.headers.emplace_back("Content-Type", "application/octet-stream");
        }
        // Taken under the same lock as the lookup, so a counted fault is used up once per request,
        // even on a 404 or 405.
        fault = TakeFault(request.site, request.path);
    }
    if (fault) {
        // A location replaces the body and all headers with a redirect, 302 unless a status is
        // set. A status alone replaces the body and clears the headers, so Content-Type goes. The
        // send options below are copied in every fault case.
        if (fault->location) {
            reply.status = fault->status.value_or(302);
            reply.body = "moved\n";
            reply.headers = {{"Location", *fault->location}};
        } else if (fault->status) {
            reply.status = *fault->status;
            reply.body = "status " + std::to_string(*fault->status) + "\n";
            reply.headers.clear();
        }
        reply.sendLength = !fault->noLength;
        reply.delayMs = fault->delayMs;
        reply.stallAfter = fault->stallAfter;
        reply.stallMs = fault->stallMs;
        reply.drop = fault->drop;
        reply.declareLength = fault->declareLength;
        reply.endless = fault->endless;
        reply.trickleMs = fault->trickleMs;
    }
    // A 1000-byte body with truncateAfter 100 sends 100 bytes while Content-Length still says
    // 1000; a truncateAfter at or above the size sends the whole body.
    reply.sendBytes = reply.body.size();
    if (fault && fault->truncateAfter && *fault->truncateAfter < reply.sendBytes)
        reply.sendBytes = *fault->truncateAfter;

    // Every request is logged once its reply is built, outside m_mutex.
    LoggedRequest entry;
    entry.request = request;
    m_log.Add(std::move(entry));
    return reply;
}

}  // namespace devserver
