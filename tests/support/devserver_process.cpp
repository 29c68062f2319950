// The Windows test build only (the Linux tests run the devserver in-process).
#ifdef _WIN32

#include "support/devserver_process.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "devserver/form.h"
#include "devserver/hex_bytes.h"
#include "platform/net_tcp.h"
#include "platform/text.h"
#include "platform/thread.h"

// After the platform's headers: its names are macros here.
#include <windows.h>
#include <winsock2.h>

namespace testsupport {
namespace {

// How long the program may take to start (real time; a busy machine).
constexpr auto kStartLimit = std::chrono::seconds(30);

// Widens each byte to one wide character, which gives the right text only for ASCII such as host
// names and ports.
std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The control site sends byte values as hex so that any bytes, invalid UTF-8 included, survive the
// JSON; anything that is not hex aborts the call with an exception.
std::string Bytes(const Json::Value& hex) {
    const auto bytes = devserver::FromHex(hex.asString());
    if (!bytes)
        throw std::runtime_error("devserver control: a value is no hex");
    return *bytes;
}

// "127.0.0.1:port" -> port; 0 when the text has another form.
uint16_t PortOf(const std::string& host) {
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return 0;
    const long port = std::strtol(host.c_str() + colon + 1, nullptr, 10);
    // Values outside 1..65535 become 0, so "host:70000" and "host:0" both give 0.
    return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 0;
}

// "scheme://host[:port]/..." -> "host[:port]".
std::string HostOfUrl(const std::string& url) {
    const size_t start = url.find("://");
    if (start == std::string::npos)
        return {};
    // Searches from just past "://", so the slashes of the scheme are never taken as the path's
    // start.
    const size_t end = url.find('/', start + 3);
    return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

// A Linux path of the source tree ("Z:/work/..." as Wine shows it -> "/work/...").
std::string UnixPath(std::string path) {
    // Only a leading drive Z: (either case) is removed, so "Z:/work/src" becomes "/work/src" and
    // any other path is returned unchanged.
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path.erase(0, 2);
    return path;
}

// Quotes the argument so that a path with spaces stays a single argument on the command line that
// CreateProcessW parses.
std::wstring Quoted(const std::string& arg) {
    return L"\"" + plat::Utf8ToWide(arg) + L"\"";
}

}  // namespace

// An empty JSON object is sent as the body, so every control request carries JSON.
Json::Value ControlChannel::Post(const std::string& path) const {
    return Post(path, Json::Value(Json::objectValue));
}

Json::Value ControlChannel::Post(const std::string& path, const Json::Value& body) const {
    // An empty indentation writes the body as a single compact line, and Content-Length is its
    // byte count.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, body);
    const std::string request =
        "POST " + path + " HTTP/1.1\r\nHost: " + m_host +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
        "\r\nConnection: close\r\n\r\n" + text;
    plat::net::TcpClient client;
    if (const DWORD error = client.Connect("127.0.0.1", PortOf(m_host), plat::kInfinite))
        throw std::runtime_error("devserver control: cannot connect, error " +
                                 std::to_string(error));
    if (const DWORD error = client.SendAll(request, plat::kInfinite))
        throw std::runtime_error("devserver control: cannot send, error " + std::to_string(error));
    std::string reply;
    char buffer[16384];
    // Reads until the server closes the connection (a receive of 0 bytes). This is how the reply's
    // end is found, so Content-Length is never parsed.
    for (;;) {
        int received = 0;
        if (const DWORD error = client.Receive(buffer, sizeof buffer, &received, plat::kInfinite))
            throw std::runtime_error("devserver control: cannot read, error " +
                                     std::to_string(error));
        if (received == 0)
            break;
        reply.append(buffer, static_cast<size_t>(received));
    }
    const size_t headerEnd = reply.find("\r\n\r\n");
    // The reply must start with the "HTTP/1.1 " status line and have a blank line ending the
    // headers; the body is everything after that blank line.
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 || headerEnd == std::string::npos)
        throw std::runtime_error("devserver control: no HTTP reply to " + path);
    const std::string replyBody = reply.substr(headerEnd + 4);
    // The status is the three characters after "HTTP/1.1 "; for "HTTP/1.1 404 ..." the exception
    // names the path, 404 and the reply body.
    if (reply.compare(9, 3, "200") != 0)
        throw std::runtime_error("devserver control: " + path + ": " + reply.substr(9, 3) + " " +
                                 replyBody);
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // A 200 reply whose body is not JSON is also an error, so each caller can index the returned
    // value directly.
    if (!reader->parse(replyBody.data(), replyBody.data() + replyBody.size(), &value, &errors))
        throw std::runtime_error("devserver control: " + path + ": no JSON reply");
    return value;
}

std::vector<devserver::LoggedRequest> RemoteLog::All() const {
    return To(std::string());
}

// An empty path leaves "path" out of the request, which is how All asks for every logged request.
std::vector<devserver::LoggedRequest> RemoteLog::To(const std::string& path) const {
    Json::Value body(Json::objectValue);
    if (!path.empty())
        body["path"] = path;
    std::vector<devserver::LoggedRequest> entries;
    const Json::Value reply = m_control.Post(m_prefix + "/log", body);
    // Each entry is rebuilt field by field from hex, with headers as name/value pairs. The form is
    // parsed here from the decoded body, not sent by the server.
    for (const Json::Value& r : reply["requests"]) {
        devserver::LoggedRequest entry;
        entry.request.site = r["site"].asString();
        entry.request.method = r["method"].asString();
        entry.request.target = Bytes(r["target"]);
        entry.request.path = Bytes(r["path"]);
        entry.request.query = Bytes(r["query"]);
        entry.request.peer = r["peer"].asString();
        entry.request.body = Bytes(r["body"]);
        for (const Json::Value& header : r["headers"])
            entry.request.headers.emplace_back(header[0].asString(), Bytes(header[1]));
        entry.form = devserver::ParseForm(entry.request.body);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void RemoteLog::Clear() {
    m_control.Post(m_prefix + "/log/clear");
}

// The waiting happens on the server, which gets the count and the time-out in milliseconds; the
// call returns the server's "ok" verdict.
bool RemoteLog::WaitFor(const std::string& path, size_t count,
                        std::chrono::milliseconds timeout) const {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["count"] = static_cast<Json::UInt64>(count);
    body["timeout_ms"] = static_cast<Json::Int64>(timeout.count());
    return m_control.Post(m_prefix + "/log/wait", body)["ok"].asBool();
}

std::string RemoteState::OpenSession(const std::string& username, const std::string& device) {
    Json::Value body(Json::objectValue);
    body["user"] = username;
    body["device"] = device;
    // Returns the token of the session the server opened for this user and device.
    return m_control.Post("/session/open", body)["token"].asString();
}

std::optional<devserver::Session> RemoteState::FindSession(const std::string& token) const {
    Json::Value body(Json::objectValue);
    body["token"] = token;
    const Json::Value reply = m_control.Post("/session/find", body);
    // An unknown token gives nullopt; a found session keeps the token it was asked about, along
    // with the decoded user name and device.
    if (!reply["found"].asBool())
        return std::nullopt;
    return devserver::Session{token, Bytes(reply["username"]), Bytes(reply["device"])};
}

std::string RemoteState::SmsCode(const std::string& phone) const {
    Json::Value body(Json::objectValue);
    body["phone"] = phone;
    return m_control.Post("/sms-code", body)["code"].asString();
}

void RemoteServer::Stop() {
    m_control.Post("/stop");
}

// The server sends the whole data set as hex-encoded JSON, which is read back unchanged through
// FromJsonAsIs.
devserver::DataSet RemoteState::Data() const {
    return devserver::DataSet::FromJsonAsIs(Bytes(m_control.Post("/data")["set"]));
}

// A read-modify-write: the current set is fetched, changed locally, and the whole set is sent back
// to replace the server's.
void RemoteState::UpdateData(const std::function<void(devserver::DataSet&)>& change) {
    devserver::DataSet data = Data();
    change(data);
    Json::Value body(Json::objectValue);
    body["set"] = devserver::ToHex(data.ToJson());
    m_control.Post("/data/set", body);
}

std::vector<devserver::Connection> RemoteState::Connections() const {
    std::vector<devserver::Connection> list;
    const Json::Value reply = m_control.Post("/connections");
    for (const Json::Value& c : reply["connections"]) {
        devserver::Connection connection;
        connection.token = Bytes(c["token"]);
        connection.username = Bytes(c["username"]);
        connection.mask = Bytes(c["mask"]);
        connection.serverId = c["server_id"].asInt();
        connection.connectIp = Bytes(c["connect_ip"]);
        connection.proxyMode = Bytes(c["proxy_mode"]);
        connection.region = Bytes(c["region"]);
        connection.city = Bytes(c["city"]);
        connection.isp = Bytes(c["isp"]);
        list.push_back(std::move(connection));
    }
    return list;
}

std::vector<devserver::ErrorReport> RemoteState::ErrorReports() const {
    std::vector<devserver::ErrorReport> list;
    const Json::Value reply = m_control.Post("/error-reports");
    for (const Json::Value& r : reply["reports"]) {
        devserver::ErrorReport report;
        report.username = Bytes(r["username"]);
        report.usernameField = Bytes(r["username_field"]);
        report.errorCode = r["error_code"].asInt();
        report.errorMsg = Bytes(r["error_msg"]);
        report.memo = Bytes(r["memo"]);
        report.appVersion = Bytes(r["app_version"]);
        report.token = Bytes(r["token"]);
        report.mask = Bytes(r["mask"]);
        list.push_back(std::move(report));
    }
    return list;
}

void RemoteState::ClearErrorReports() {
    m_control.Post("/error-reports/clear");
}

// Maps the three site names to the hosts read at start; any other name throws invalid_argument.
std::string RemoteServer::HostOf(const std::string& site) const {
    if (site == "api")
        return m_apiHost;
    if (site == "backup")
        return m_backupHost;
    if (site == "web")
        return m_webHost;
    throw std::invalid_argument("devserver: no site " + site);
}

void RemoteServer::SetRefusing(const std::string& site, bool refusing) {
    Json::Value body(Json::objectValue);
    body["site"] = site;
    body["refusing"] = refusing;
    m_control.Post("/refusing", body);
}

// Optional parts are sent only when set, while drop, headers (perhaps an empty array), times and
// site are always sent.
void RemoteServer::SetFault(const std::string& path, devserver::Fault fault) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    if (fault.status)
        body["status"] = *fault.status;
    if (fault.delayMs != 0) {
        // The delay is given on the test's time scale and turned into real time here. Rounding up
        // to whole milliseconds keeps a short nonzero delay from becoming 0.
        const auto real = plat::ScaledDuration(fault.delayMs);
        body["delay_ms"] =
            static_cast<Json::UInt>(std::chrono::ceil<std::chrono::milliseconds>(real).count());
    }
    body["drop"] = fault.drop;
    // Each body fault is sent as a fixed name; kNone adds no "body" field.
    switch (fault.body) {
        case devserver::BodyFault::kNone:
            break;
        case devserver::BodyFault::kMalformedJson:
            body["body"] = "malformed-json";
            break;
        case devserver::BodyFault::kZeroByte:
            body["body"] = "zero-byte";
            break;
        case devserver::BodyFault::kInvalidUtf8:
            body["body"] = "invalid-utf8";
            break;
    }
    if (fault.rawBody)
        body["raw"] = devserver::ToHex(*fault.rawBody);
    if (fault.stream) {
        Json::Value stream(Json::objectValue);
        stream["bytes"] = static_cast<Json::UInt64>(fault.stream->bytes);
        stream["endless"] = fault.stream->endless;
        stream["gap_ms"] = fault.stream->gapMs;
        stream["piece"] = fault.stream->pieceBytes;
        body["stream"] = stream;
    }
    Json::Value headers(Json::arrayValue);
    for (const auto& [name, value] : fault.headers) {
        Json::Value pair(Json::arrayValue);
        pair.append(name);
        pair.append(value);
        headers.append(pair);
    }
    body["headers"] = headers;
    body["times"] = fault.times;
    body["site"] = fault.site;
    m_control.Post("/fault", body);
}

void RemoteServer::ClearFault(const std::string& path) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    m_control.Post("/fault/clear", body);
}

void RemoteServer::ClearFaults() {
    m_control.Post("/fault/clear");
}

// The server does the unscrambling, so the test needs no scrambling key of its own.
std::string RemoteServer::Unscramble(const std::string& hex) const {
    Json::Value body(Json::objectValue);
    body["hex"] = hex;
    return Bytes(m_control.Post("/unscramble", body)["text"]);
}

std::string RemoteServer::UnscrambledField(const devserver::LoggedRequest& request,
                                           const std::string& key) const {
    return Unscramble(request.Field(key));
}

namespace {

// A connected pair of loopback TCP sockets: Wine hands a socket to a Linux program as the
// socket itself (a pipe's data would not reach it), and it closes with its process. Throws
// with the step that failed and its error.
void LoopbackPair(SOCKET* ours, SOCKET* theirs) {
    *ours = INVALID_SOCKET;
    *theirs = INVALID_SOCKET;
    // The socket error is read first so that closesocket cannot overwrite it. Only ours is closed,
    // because theirs is set only by the final accept.
    const auto fail = [&](const char* step) {
        const int error = WSAGetLastError();
        if (*ours != INVALID_SOCKET)
            closesocket(*ours);
        *ours = INVALID_SOCKET;
        throw std::runtime_error(std::string("devserver fixture: no loopback socket pair (") +
                                 step + ", error " + std::to_string(error) + ")");
    };
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        fail("socket");
    // Closes the listener on every exit, throws included; once the pair is connected it is no
    // longer needed.
    struct Closer {
        SOCKET s;
        ~Closer() { closesocket(s); }
    } closer{listener};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    // The zeroed port asks the system for a free one, which getsockname then reads back into the
    // address used to connect.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        fail("bind");
    if (listen(listener, 1) != 0)
        fail("listen");
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    *ours = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*ours == INVALID_SOCKET)
        fail("socket");
    // A blocking connect to a listening loopback socket completes into the listen queue, so the
    // accept that follows returns its peer at once.
    if (connect(*ours, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        fail("connect");
    *theirs = accept(listener, nullptr, nullptr);
    if (*theirs == INVALID_SOCKET)
        fail("accept");
}

// Closes the handles of a process CreateProcessW started, but only those that name it. Wine
// starts a Linux program as a process of its own without Windows handles and leaves in these
// fields (and in the ids) whatever its stack held there: such a value may be a live handle of
// this process, a socket of the test among them, which a blind close would take away.
void CloseStartedHandles(const PROCESS_INFORMATION& process) {
    // A handle is closed only when the process or thread it names has the id CreateProcessW
    // reported.
    if (process.hProcess != nullptr && process.dwProcessId != 0 &&
        GetProcessId(process.hProcess) == process.dwProcessId)
        CloseHandle(process.hProcess);
    if (process.hThread != nullptr && process.dwThreadId != 0 &&
        GetThreadId(process.hThread) == process.dwThreadId)
        CloseHandle(process.hThread);
}

// The fixtures alive, newest first through m_older (tests build them on one thread).
DevServer* g_newestDevServer = nullptr;

}  // namespace

// Delegates with no extra arguments, so the program gets only the standard command line.
DevServer::DevServer() : DevServer(std::vector<std::wstring>{}) {}

// The order matters: the checks come first, then the start with its one retry, then the settings
// built from the addresses the start read. The fixture joins the list last, once it is complete.
DevServer::DevServer(std::vector<std::wstring> moreArguments)
    : m_moreArguments(std::move(moreArguments)), m_previous(GetServiceSettings()) {
    // The program takes the shipped field key; a test with another one needs --settings.
    if (m_previous.fieldKey != ServiceSettings{}.fieldKey)
        throw std::runtime_error("devserver fixture: only the shipped field key is served");
    // A Linux path to the devserver program; Launch adds the Z: drive and backslashes.
    const char* program = std::getenv("BRIMLA_DEVSERVER");
    if (program == nullptr || *program == '\0')
        throw std::runtime_error("devserver fixture: BRIMLA_DEVSERVER names no program");

    // Windows Sockets stay started for the rest of the process: a last WSACleanup closes every
    // socket of the process, the client's under test included.
    static const bool started = [] {
        // A function-local static runs WSAStartup once per process and is never cleaned up.
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    if (!started)
        throw std::runtime_error("devserver fixture: no Windows Sockets");
    // A start that fails is tried once more: the second failure is the test's.
    for (int attempt = 1;; ++attempt) {
        try {
            Launch(program);
            break;
        } catch (const std::exception& e) {
            // A failed start may leave its socket open; it is closed and m_channel is reset to 0
            // ("none") so the retry starts from a fresh pair.
            if (m_channel != 0)
                closesocket(m_channel);
            m_channel = 0;
            if (attempt == 2)
                throw;
            std::fprintf(stderr, "%s; starting it again\n", e.what());
        }
    }
    // The previous settings are copied first, so everything except the hosts and push address, the
    // field key included, stays as before.
    m_settings = m_previous;
    m_settings.apiHost = Widen(m_server.m_apiHost);
    m_settings.backupHost = Widen(m_server.m_backupHost);
    m_settings.publicIpUrl = Widen(m_server.m_publicIpUrl);
    m_settings.payHost = Widen(m_server.m_webHost);
    m_settings.pushHost = L"127.0.0.1";
    m_settings.pushPort = m_server.m_pushPort;
    SetServiceSettings(m_settings);
    // The list's head is what NewestControl returns; the destructor unlinks the fixture again.
    m_older = g_newestDevServer;
    g_newestDevServer = this;
}

// Starts the program on a fresh socket pair and reads its addresses.
void DevServer::Launch(const char* program) {
    SOCKET ours = INVALID_SOCKET;
    SOCKET theirs = INVALID_SOCKET;
    LoopbackPair(&ours, &theirs);
    m_channel = ours;
    // The program's standard input, output and error: it stops when the input ends, that is
    // when this fixture (or its process) closes its end.
    const HANDLE stdio = reinterpret_cast<HANDLE>(theirs);
    // The socket must be inheritable, because CreateProcessW below passes inheritable handles only
    // (bInheritHandles is TRUE).
    SetHandleInformation(stdio, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdio;
    startup.hStdOutput = stdio;
    startup.hStdError = stdio;
    const std::string data = UnixPath(BRIMLA_SOURCE_DIR) + "/devserver/data/demo.json";
    // "/opt/bin/devserver" becomes "Z:\opt\bin\devserver", the form in which Wine finds a Linux
    // file.
    std::wstring exe = L"Z:" + plat::Utf8ToWide(program);
    for (wchar_t& c : exe) {
        if (c == L'/')
            c = L'\\';
    }
    // --stop-at-eof ties the program's life to this fixture's socket. The extra arguments are
    // appended as given, without quoting.
    std::wstring command = L"\"" + exe + L"\" --data " + Quoted(data) + L" --control --stop-at-eof";
    for (const std::wstring& argument : m_moreArguments)
        command += L" " + argument;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // The error is read immediately, before closesocket can replace it.
    const DWORD startError = GetLastError();
    // The child holds its own copy of this end. Closing ours means our reads see the end of data
    // once the child exits, rather than waiting forever.
    closesocket(theirs);
    if (!started)
        throw std::runtime_error("devserver fixture: cannot start " + std::string(program) +
                                 ", error " + std::to_string(startError));
    // With the handles closed, the program runs unwatched; its life is bound only to the socket.
    CloseStartedHandles(process);
    ReadAddresses();
}

DevServer::~DevServer() {
    // The fixture is unlinked only when it is the newest; fixtures are destroyed in reverse order
    // of creation on one thread, so that is the usual case.
    if (g_newestDevServer == this)
        g_newestDevServer = m_older;
    // Closing our end ends the program's input, which stops it.
    closesocket(m_channel);
    SetServiceSettings(m_previous);
}

// Reads the program's lines until the control site's address; every address is printed by
// then.
void DevServer::ReadAddresses() {
    // A real-time deadline: the time left is recomputed on each pass, so many small reads still
    // end within 30 s.
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("devserver fixture: no start within 30 s: " + text);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_channel, &readable);
        // For example, 2,500,000 µs left gives a wait of 2 s and 500,000 µs.
        timeval wait{static_cast<long>(left.count() / 1000000),
                     static_cast<long>(left.count() % 1000000)};
        // On Windows, select ignores its first argument.
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR)
            throw std::runtime_error("devserver fixture: cannot wait for the program, error " +
                                     std::to_string(WSAGetLastError()) + ": " + text);
        // A time-out only loops again; the next pass then finds no time left and throws.
        if (ready == 0)
            continue;
        char buffer[4096];
        const int received = recv(m_channel, buffer, sizeof buffer, 0);
        // 0 means the program closed its end before printing the control line, for example by
        // ending; a negative value is a socket error.
        if (received <= 0)
            throw std::runtime_error("devserver fixture: the program ended (error " +
                                     std::to_string(received < 0 ? WSAGetLastError() : 0) +
                                     "): " + text);
        text.append(buffer, static_cast<size_t>(received));
        // Parsing starts again from the text's beginning after every read. Lines seen before are
        // reassigned the same values, and a line without its '\n' waits for the next read.
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string line = text.substr(start, nl - start);
            const size_t space = line.find(' ');
            const std::string key = line.substr(0, space);
            const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
            if (key == "api")
                m_server.m_apiHost = value;
            else if (key == "backup")
                m_server.m_backupHost = value;
            else if (key == "web") {
                // The web line is a full URL: it is kept whole as the public-address URL, and its
                // host part becomes the web host.
                m_server.m_publicIpUrl = value;
                m_server.m_webHost = HostOfUrl(value);
            } else if (key == "push")
                m_server.m_pushPort = PortOf(value);
            else if (key == "control") {
                // The control line comes last, so it ends the reading. Any bytes after it stay
                // unread in the socket.
                m_server.m_control = ControlChannel(value);
                return;
            }
        }
    }
}

std::wstring DevServer::ApiHostW() const {
    return Widen(m_server.ApiHost());
}

std::wstring DevServer::BackupHostW() const {
    return Widen(m_server.BackupHost());
}

std::wstring DevServer::ApiUrl(const std::string& path) const {
    return L"http://" + ApiHostW() + Widen(path);
}

std::wstring DevServer::PublicIpUrlW() const {
    return Widen(m_server.PublicIpUrl());
}

// Null when no fixture is alive; otherwise the control channel of the newest one.
const ControlChannel* DevServer::NewestControl() {
    return g_newestDevServer != nullptr ? &g_newestDevServer->m_server.m_control : nullptr;
}

}  // namespace testsupport

#endif  // _WIN32
