// devserver --data FILE [--settings SERVICE_INI] [--write-ini FILE] [--push-port PORT]
//           [--update-host] [--control] [--stop-at-eof]
//
// Serves the data set on 127.0.0.1 (ephemeral ports), prints the addresses, and runs until
// interrupted. --settings takes the scrambler keys (and the other hosts) from a service.ini;
// --write-ini writes a service.ini that points a client at this server. --push-port puts the push
// server on a fixed port (8080 in production; ephemeral by default). --update-host also serves
// an update host over TLS that offers no update (devserver/served_update_host.h); the written
// service.ini then points the update hosts at it and names its CA, written beside the ini as
// "update-ca.pem". --control opens the control
// site (devserver/control_site.h) for tests in another process (with --update-host, the update
// host's posts too), without the nodes' probe
// responders (such a test starts those it needs); --stop-at-eof also stops when
// standard input ends (the starting test closed its end, or died).
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "common/service_settings.h"
#include "devserver/control_site.h"
#include "devserver/probe_responder.h"
#include "devserver/served_update_host.h"
#include "devserver/server.h"
#include "devserver/service_ini.h"
#include "devserver/update_control_posts.h"
#include "platform/fs.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: devserver --data FILE [--settings SERVICE_INI] [--write-ini FILE] "
                 "[--push-port PORT] [--update-host] [--control] [--stop-at-eof]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataPath;
    std::string settingsPath;
    std::string iniPath;
    long pushPort = 0;
    bool control = false;
    bool stopAtEof = false;
    bool serveUpdates = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--control") {
            control = true;
            continue;
        }
        if (arg == "--stop-at-eof") {
            stopAtEof = true;
            continue;
        }
        if (arg == "--update-host") {
            serveUpdates = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--data")
            dataPath = argv[++i];
        else if (arg == "--settings")
            settingsPath = argv[++i];
        else if (arg == "--write-ini")
            iniPath = argv[++i];
        else if (arg == "--push-port")
            pushPort = std::strtol(argv[++i], nullptr, 10);
        else
            return Usage();
    }
    if (dataPath.empty() || pushPort < 0 || pushPort > 65535)
        return Usage();

    // Block the stop signals before any thread starts, then wait for one of them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        const ServiceSettings settings = settingsPath.empty()
                                             ? ServiceSettings{}
                                             : LoadServiceSettings(plat::fs::Path(settingsPath));
        devserver::Server server(devserver::ServerOptions{devserver::DataSet::Load(dataPath),
                                                          settings.fieldKey,
                                                          static_cast<uint16_t>(pushPort)});
        server.Start();
        std::printf("api %s\n", server.ApiHost().c_str());
        std::printf("backup %s\n", server.BackupHost().c_str());
        std::printf("web %s\n", server.PublicIpUrl().c_str());
        std::printf("push ws://127.0.0.1:%u\n", static_cast<unsigned>(server.PushPort()));
        std::unique_ptr<devserver::ServedUpdateHost> updates;
        if (serveUpdates)
            updates = std::make_unique<devserver::ServedUpdateHost>();
        devserver::ControlSite controlSite(server);
        if (control && updates)
            devserver::AddUpdateHostPosts(controlSite, updates->host(), updates->identity());
        if (control) {
            controlSite.Start();
            std::printf("control %s\n", controlSite.Host().c_str());
        }
        // A test that drives the server starts the probe responders it needs itself.
        std::vector<std::string> unbound;
        std::vector<std::unique_ptr<devserver::ProbeResponder>> probes;
        if (!control)
            probes = devserver::StartProbeResponders(server.State().Data(), &unbound);
        for (const auto& probe : probes)
            std::printf("probe udp %s:%u\n", probe->address().c_str(), probe->port());
        for (const std::string& address : unbound)
            std::printf("probe udp %s: cannot bind, skipped\n", address.c_str());
        if (updates) {
            std::printf("update https://%s\n", updates->HostOf(devserver::kSiteUpdate).c_str());
            std::printf("update-fallback https://%s\n",
                        updates->HostOf(devserver::kSiteUpdateFallback).c_str());
        }
        if (!iniPath.empty()) {
            ServiceSettings written = devserver::SettingsFor(server, settings);
            if (updates) {
                const std::string caFile = updates->WriteCaBeside(iniPath);
                if (caFile.empty()) {
                    std::fprintf(stderr, "devserver: cannot write the update CA beside %s\n",
                                 iniPath.c_str());
                    return 1;
                }
                written = updates->Settings(written, caFile);
            }
            if (!devserver::WriteServiceIni(iniPath, written)) {
                std::fprintf(stderr, "devserver: cannot write %s\n", iniPath.c_str());
                return 1;
            }
            std::printf("ini %s\n", iniPath.c_str());
        }
        std::fflush(stdout);
        if (stopAtEof) {
            // Standard input may be a non-blocking socket (a test under Wine holds its end).
            std::thread([] {
                char buffer[256];
                for (;;) {
                    pollfd input{STDIN_FILENO, POLLIN, 0};
                    if (poll(&input, 1, -1) < 0 && errno != EINTR)
                        break;
                    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
                    if (n == 0 ||
                        (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                        break;
                }
                kill(getpid(), SIGTERM);
            }).detach();
        }
        int received = 0;
        sigwait(&stopSignals, &received);
        controlSite.Stop();
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
