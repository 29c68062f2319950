// The local double of the service: started in-process by tests (or by the devserver
// program) on 127.0.0.1 with ephemeral ports. It never contacts anything.
//
//   devserver::Server server(devserver::ServerOptions{devserver::DataSet::Load(path)});
//   server.Start();
//   settings.apiHost = Widen(server.ApiHost());          // "127.0.0.1:41234"
//   server.SetFault("/api/user/login", devserver::Fault::Status(500));
//   ... client requests ...
//   auto logins = server.Log().To("/api/user/login");
//   server.UnscrambledField(logins[0], "username");     // "demo"
//
// Sites (one listener each):
//   "api"    the service API;
//   "backup" the backup API host: a second address of the same service (same state);
//   "web"    the outside pages: the what-is-my-IP page at "/", the payment site at "/pay/".
// A site can be made to refuse connections (SetRefusing), as a primary host that is down.
// Besides the sites, the push channel's WebSocket server (Push(), devserver/push_server.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/data_set.h"
#include "devserver/fault.h"
#include "devserver/http_listener.h"
#include "devserver/push_server.h"
#include "devserver/request_log.h"
#include "devserver/router.h"
#include "devserver/service_state.h"
#include "devserver/sites.h"

namespace devserver {

struct ServerOptions {
    DataSet data;
    // The field key of the deployment's service.ini; empty = the shipped default.
    std::string fieldKey;
    // The push server's port; 0 = an ephemeral port.
    uint16_t pushPort = 0;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the listeners and starts the server thread. Throws std::runtime_error.
    void Start();
    // Closes everything; called by the destructor.
    void Stop();

    uint16_t Port(const std::string& site) const;
    // "127.0.0.1:port" of a site.
    std::string HostOf(const std::string& site) const;
    std::string ApiHost() const { return HostOf(kSiteApi); }
    std::string BackupHost() const { return HostOf(kSiteBackup); }
    // "http://127.0.0.1:port/", the what-is-my-IP page.
    std::string PublicIpUrl() const;

    // The push channel's server (WebSocket on 127.0.0.1:PushPort()).
    PushServer& Push() { return *m_push; }
    uint16_t PushPort() const { return m_push->port(); }

    // While set, the site refuses connections; cleared, it listens on the same port again.
    void SetRefusing(const std::string& site, bool refusing);

    // Scripted faults per path (exact path, without query).
    void SetFault(const std::string& path, Fault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();

    RequestLog& Log() { return m_log; }
    const RequestLog& Log() const { return m_log; }
    // A scrambled value as UTF-8 text ("" when it does not unscramble).
    std::string Unscramble(const std::string& hex) const;
    // A field of a logged request, unscrambled.
    std::string UnscrambledField(const LoggedRequest& request, const std::string& key) const;

    ServiceState& State() { return *m_state; }
    const ServiceState& State() const { return *m_state; }

private:
    Outcome Exchange(const std::string& site, HttpRequest request);
    std::optional<Fault> TakeFault(const std::string& site, const std::string& path);
    template <typename Fn>
    void RunOnIo(Fn&& fn);

    std::unique_ptr<ServiceState> m_state;
    Router m_apiRouter;
    Router m_webRouter;
    RequestLog m_log;

    std::mutex m_faultMutex;
    std::map<std::string, Fault> m_faults;

    struct Io;
    std::unique_ptr<Io> m_io;
    std::vector<std::unique_ptr<HttpListener>> m_listeners;
    uint16_t m_pushPort = 0;
    std::unique_ptr<PushServer> m_push;
    std::thread m_thread;
    bool m_running = false;
};

}  // namespace devserver
