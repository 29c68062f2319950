// brimla-demo --settings SERVICE_INI --user NAME --password PASSWORD
//
// Walks the client's main road against the service the settings name (scripts/run starts the
// devserver with the demo data set for it) and prints each step: log in, the node list with
// the latency of each node, connect to the first node, the public address and its location,
// stop, log out. Tunnels and routes are the platform's simulation, kept in the program folder.
#include <cstdio>
#include <string>
#include <vector>

#include "common/service_settings.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "tools/brimla-demo/demo_view.h"

namespace {

// Passed to GetNodeList; the first node of the list it returns picks which ping result is printed.
constexpr int kNodeListShown = 2;
// The infor view's node-list code that is waited for after the list itself has come.
constexpr int kNodesTested = 8;
// Bound of every wait. A timed-out wait returns -1, which fails the log-in, node-list and connect
// checks but is ignored after the ping wait and the stop.
constexpr int kWaitSeconds = 60;

int Usage() {
    std::fprintf(stderr,
                 "usage: brimla-demo --settings SERVICE_INI --user NAME --password PASSWORD\n");
    return 2;
}

std::string Utf8(const SOUI::SStringW& text) {
    return plat::WideToUtf8(text.str());
}

void Step(const char* text) {
    std::printf("\n== %s\n", text);
    std::fflush(stdout);
}

// The road; false when a step failed.
bool RunRoad(CClientFacade* facade, DemoView& view, DemoView& inforView, const std::wstring& user,
             const std::wstring& password) {
    Step("log in");
    g_strUserName = user.c_str();  // the login window's part
    AccountInfo account;
    account.name = user.c_str();
    account.password = password.c_str();
    facade->Login(account);
    // Codes outside this set are passed over, so the wait ends only on one of them or after
    // kWaitSeconds; only LOGIN_RESULT_OK lets the road go on.
    const intptr_t login = view.WaitFor("login", {0, 1, 2, 4, 5, 9}, kWaitSeconds);
    if (login != LOGIN_RESULT_OK) {
        std::printf("log-in failed (%ld): %s\n", static_cast<long>(login),
                    Utf8(g_strLoginMsg).c_str());
        return false;
    }
    std::printf("logged in as %s, member until %s, client address %s\n",
                Utf8(g_strUserName).c_str(), Utf8(g_strExpireTime).c_str(),
                Utf8(g_strClientIp).c_str());
    std::printf("route list: %zu routes\n", facade->GetRoutes().size());

    Step("node list and latency");
    facade->RefreshNodeList();
    // Node-list state 0 goes on; state 2, or -1 after a timeout, ends the road.
    if (inforView.WaitFor("nodes", {0, 2}, kWaitSeconds) != 0) {
        std::printf("no node list\n");
        return false;
    }
    // The result is ignored, so after a timeout the road still prints whatever ping result the
    // facade holds.
    inforView.WaitFor("nodes", {kNodesTested}, kWaitSeconds);
    std::vector<ProxyNode*>* shown = facade->GetNodeList(kNodeListShown);
    // GetNodeList may give null or an empty list; then no latencies are printed, but the road goes
    // on.
    if (shown && !shown->empty()) {
        PingTask tested;
        facade->GetPingResult(&tested, shown->front()->seq);
        for (const ProxyNode& node : tested.nodes)
            std::printf("  %-24s %-16s latency %s, loss %s\n", Utf8(node.server_name).c_str(),
                        plat::WideToUtf8(node.server_ip).c_str(), Utf8(node.latency_text).c_str(),
                        Utf8(node.loss).c_str());
    }

    Step("connect to the first node");
    facade->StartConnect();
    // This waits on the main view because the infor view does not record connection events.
    // Connecting and connected events are passed over; the wait ends on the address event or on
    // one of the three failures.
    const intptr_t connected = view.WaitFor(
        "connection",
        {CONN_EVENT_IPINFO, CONN_STATE_FAILED, CONN_STATE_NO_SERVER, CONN_STATE_ONLINE_ELSEWHERE},
        kWaitSeconds);
    if (connected != CONN_EVENT_IPINFO) {
        std::printf("not connected (%ld)\n", static_cast<long>(connected));
        return false;
    }
    std::printf("public address %s, location %s\n", Utf8(g_strPublicIp).c_str(),
                Utf8(g_strPublicIpLocation).c_str());

    Step("stop");
    facade->StopProxy();
    // The stop is awaited but not checked, so the road counts as done even if the stopped state
    // never comes.
    view.WaitFor("connection", {CONN_STATE_STOPPED}, kWaitSeconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string settingsPath;
    std::string user;
    std::string password;
    // Arguments are read in pairs, and the i + 1 < argc bound leaves out a last flag that has no
    // value after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--settings")
            settingsPath = argv[i + 1];
        else if (arg == "--user")
            user = argv[i + 1];
        else if (arg == "--password")
            password = argv[i + 1];
        else
            return Usage();
    }
    // An even argc means an odd number of words after the program name, such as a --password with
    // no value, which the loop cannot see.
    if (argc % 2 == 0 || settingsPath.empty() || user.empty() || password.empty())
        return Usage();

    // The settings are loaded and the API host is set before the core and facade are set up.
    SetServiceSettings(LoadServiceSettings(plat::fs::Path::FromNative(settingsPath)));
    g_strApiHost = GetServiceSettings().apiHost.c_str();
    std::printf("service at %s\n", plat::WideToUtf8(GetServiceSettings().apiHost).c_str());

    DemoView view(true);
    DemoView inforView(false);
    bool ok = false;
    {
        // The core lives only in this block, and the facade is detached from it with
        // SetCore(nullptr) before the closing brace destroys it.
        CClientCore core;
        CClientFacade* facade = CClientFacade::GetInstance();
        facade->SetCore(&core);
        facade->RegisterLoginView(&view);
        facade->RegisterMainView(&view);
        facade->RegisterInforView(&inforView);
        ok = RunRoad(facade, view, inforView, plat::Utf8ToWide(user), plat::Utf8ToWide(password));

        // Runs whether or not the road succeeded, so a failed step still stops everything and
        // unregisters both views.
        Step("log out");
        facade->StopAll();
        facade->UnregisterView(&view);
        facade->UnregisterView(&inforView);
        facade->SetCore(nullptr);
    }  // the controller ends every worker before it goes
    std::printf("\n%s\n", ok ? "main road done" : "main road stopped early");
    return ok ? 0 : 1;
}
