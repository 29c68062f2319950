/*
 * Runs three HTTP sites and a push server on one io_context, driven by a single background thread.
 * Every HTTP request enters through Exchange, which picks a router and dispatches. It then applies
 * any scripted fault for the path and logs the request. Faults are set from other threads under
 * m_faultMutex. SetRefusing changes listener state through RunOnIo, so it runs on the io thread.
 * Start must come before Port, HostOf, Push or SetRefusing, because those read listeners that
 * exist only while running.
 */
#include "devserver/server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <future>
#include <stdexcept>

#include "common/service_settings.h"
#include "devserver/handlers/endpoints.h"
#include "platform/thread.h"

namespace devserver {

struct Server::Io {
    boost::asio::io_context context;
    // Without the work guard, run() would return as soon as no operation was pending, and the
    // thread would end.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        context.get_executor()};
};

// An empty fieldKey falls back to the key of default-constructed ServiceSettings.
Server::Server(ServerOptions options)
    : m_state(std::make_unique<ServiceState>(
          std::move(options.data),
          options.fieldKey.empty() ? ServiceSettings{}.fieldKey : options.fieldKey)),
      m_pushPort(options.pushPort) {
    RegisterApiEndpoints(m_apiRouter, *m_state);
    RegisterWebEndpoints(m_webRouter, *m_state);
}

Server::~Server() {
    Stop();
}

void Server::Start() {
    if (m_running)
        return;
    m_io = std::make_unique<Io>();
    try {
        for (const char* site : {kSiteApi, kSiteBackup, kSiteWeb}) {
            auto listener = std::make_unique<HttpListener>(
                m_io->context, site, [this, name = std::string(site)](HttpRequest r) {
                    return Exchange(name, std::move(r));
                });
            // Port 0 makes the system pick a free port; Port(site) reads back which one.
            listener->Listen(0);
            m_listeners.push_back(std::move(listener));
        }
        m_push = std::make_unique<PushServer>(m_io->context);
        m_push->Listen(m_pushPort);
    } catch (const std::exception& e) {
        m_push.reset();
        m_listeners.clear();
        m_io.reset();
        throw std::runtime_error(std::string("devserver: cannot listen: ") + e.what());
    }
    // The thread gets the raw Io pointer; Stop joins the thread before m_io is reset.
    m_thread = std::thread([io = m_io.get()] { io->context.run(); });
    m_running = true;
}

void Server::Stop() {
    if (!m_running)
        return;
    // Dropping the guard and stopping the context ends run(). Listeners and the push server are
    // destroyed after the join and before the context they were built on.
    m_io->work.reset();
    m_io->context.stop();
    m_thread.join();
    m_push.reset();
    m_listeners.clear();
    m_io.reset();
    m_running = false;
}

// This blocks the caller until the io thread has run fn. It must not be called from the io thread
// itself, which would then wait on itself.
template <typename Fn>
void Server::RunOnIo(Fn&& fn) {
    std::promise<void> done;
    boost::asio::post(m_io->context, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

uint16_t Server::Port(const std::string& site) const {
    for (const auto& listener : m_listeners) {
        if (listener->site() == site)
            return listener->port();
    }
    throw std::invalid_argument("devserver: no site " + site);
}

std::string Server::HostOf(const std::string& site) const {
    return "127.0.0.1:" + std::to_string(Port(site));
}

std::string Server::PublicIpUrl() const {
    return "http://" + HostOf(kSiteWeb) + kPathPublicIp;
}

void Server::SetRefusing(const std::string& site, bool refusing) {
    for (auto& listener : m_listeners) {
        if (listener->site() != site)
            continue;
        HttpListener* l = listener.get();
        RunOnIo([l, refusing] {
            if (refusing)
                l->Close();
            else if (!l->IsOpen())
                l->Listen(l->port());
        });
        return;
    }
    throw std::invalid_argument("devserver: no site " + site);
}

void Server::SetFault(const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults[path] = std::move(fault);
}

void Server::ClearFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.erase(path);
}

void Server::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_faultMutex);
    m_faults.clear();
}

// A fault with a site applies only to that site. A positive times counts uses: with times 2, the
// first take leaves 1 and the second removes it. A times of zero or below keeps the fault forever.
std::optional<Fault> Server::TakeFault(const std::string& site, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_faultMutex);
    const auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    Fault& fault = it->second;
    if (!fault.site.empty() && fault.site != site)
        return std::nullopt;
    Fault taken = fault;
    if (fault.times > 0 && --fault.times == 0)
        m_faults.erase(it);
    return taken;
}

std::string Server::Unscramble(const std::string& hex) const {
    return m_state->Codec().Decode(hex).value_or("");
}

std::string Server::UnscrambledField(const LoggedRequest& request, const std::string& key) const {
    return Unscramble(request.Field(key));
}

Outcome Server::Exchange(const std::string& site, HttpRequest request) {
    LoggedRequest entry;
    entry.form = ParseForm(request.body);
    entry.request = request;

    // The api and backup sites share the API router, so both answer the same endpoints.
    const Router& router = site == kSiteWeb ? m_webRouter : m_apiRouter;
    Outcome outcome;
    try {
        outcome.reply = router.Dispatch(request);
    } catch (const std::exception& e) {
        outcome.reply =
            HttpReply::Text(std::string("handler failed: ") + e.what() + "\n", "text/plain", 500);
    }
    // The handler runs before the fault is applied, so any state changes it makes still happen
    // even when the reply is altered or dropped.
    if (const auto fault = TakeFault(site, request.path)) {
        ApplyFault(*fault, &outcome.reply);
        outcome.delay = plat::ScaledDuration(fault->delayMs);
        outcome.drop = fault->drop;
        outcome.stream = fault->stream;
    }
    m_log.Add(std::move(entry));
    return outcome;
}

}  // namespace devserver
