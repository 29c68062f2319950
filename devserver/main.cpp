// devserver --data FILE [--settings SERVICE_INI] [--write-ini FILE] [--push-port PORT]
//
// Serves the data set on 127.0.0.1 (ephemeral ports), prints the addresses, and runs until
// interrupted. --settings takes the scrambler keys (and the other hosts) from a service.ini;
// --write-ini writes a service.ini that points a client at this server. --push-port puts the push
// server on a fixed port (8080 in production; ephemeral by default).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "common/service_settings.h"
#include "devserver/probe_responder.h"
#include "devserver/server.h"
#include "devserver/service_ini.h"
#include "platform/fs.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: devserver --data FILE [--settings SERVICE_INI] [--write-ini FILE] "
                 "[--push-port PORT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataPath;
    std::string settingsPath;
    std::string iniPath;
    long pushPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        std::vector<std::string> unbound;
        const auto probes = devserver::StartProbeResponders(server.State().Data(), &unbound);
        for (const auto& probe : probes)
            std::printf("probe udp %s:%u\n", probe->address().c_str(), probe->port());
        for (const std::string& address : unbound)
            std::printf("probe udp %s: cannot bind, skipped\n", address.c_str());
        if (!iniPath.empty()) {
            if (!devserver::WriteServiceIni(iniPath, devserver::SettingsFor(server, settings))) {
                std::fprintf(stderr, "devserver: cannot write %s\n", iniPath.c_str());
                return 1;
            }
            std::printf("ini %s\n", iniPath.c_str());
        }
        std::fflush(stdout);
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
