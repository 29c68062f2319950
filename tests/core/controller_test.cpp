// The controller object and its holder: the view registry, the teardown that ends every
// worker, and the small stores.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/app_info.h"
#include "common/ini_file.h"
#include "core/auto_update.h"
#include "core/main_window_handle.h"
#include "core/main_window_ops.h"
#include "core/open_url.h"
#include "platform/shell.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/api_urls.h"
#include "support/core_harness.h"

namespace {

using SOUI::SStringW;
using testsupport::kOnConnectionEvent;
using testsupport::kOnLoginResult;
using testsupport::kOnMainValue;
using testsupport::kOnUpdateCheckState;
using testsupport::RecordingView;
using testsupport::WaitUntil;

// Fixture for the controller tests; Core(), DestroyCore(), the three recording views, ui and dev
// used below all come from testsupport::CoreTest.
class Controller : public testsupport::CoreTest {};

// The facade is one shared instance. Until Core() is called it holds no controller, each call
// returns at once, GetState gives 0, and no request reaches the dev server.
TEST_F(Controller, HolderIsOneAndEmptyWithoutController) {
    CClientFacade* facade = CClientFacade::GetInstance();
    EXPECT_EQ(facade, CClientFacade::GetInstance());
    EXPECT_EQ(facade->GetCore(), nullptr);
    // Every operation is harmless without a controller.
    facade->Login(Account(L"demo", L"demo1234"));
    facade->RegisterMainView(&mainView);
    facade->NotifyMainValue(1);
    facade->ExitApp();
    EXPECT_EQ(facade->GetState(), 0);
    EXPECT_TRUE(facade->GetRoutes().empty());
    EXPECT_EQ(facade->GetUserSession(), nullptr);
    EXPECT_TRUE(dev->Log().All().empty());

    // Called only for its side effect: afterwards the facade's GetCore() points at this
    // controller, so this call is what creates and attaches it.
    Core();
    EXPECT_EQ(facade->GetCore(), &Core());
    EXPECT_EQ(facade->GetState(), CONN_STATE_IDLE);
    // The machine id is 32 characters, and the global user info holds the same text.
    EXPECT_EQ(Core().GetMachineId().GetLength(), 32);
    EXPECT_EQ(Core().GetMachineId(), g_userInfo.strMachineId);
    EXPECT_EQ(Core().GetAppDir(), GetExeDirectory());
}

// Broadcasts follow the NotifyViews list: information view first, then main. The login view is
// registered but never on that list.
TEST_F(Controller, BroadcastReachesMainThenInformationView) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    std::vector<std::string> order;
    std::mutex orderLock;
    // Each handler captures its own view, so the shared order vector records which view ran. The
    // mutex guards the vector against concurrent appends.
    for (RecordingView* view : {&mainView, &inforView}) {
        view->SetHandler(kOnConnectionEvent, [&, view](intptr_t, intptr_t) {
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(view->name());
            return 0;
        });
    }
    facade->RegisterInforView(&inforView);
    facade->RegisterMainView(&mainView);
    // Registering the same view twice still leaves one entry, as the assertion below checks.
    facade->RegisterMainView(&mainView);  // once in the lists
    facade->RegisterLoginView(&loginView);
    ASSERT_EQ(Core().Views().NotifyViews(), (std::vector<IView*>{&inforView, &mainView}));

    // A broadcast's second argument arrives as the call's value (42 here), and the call runs on
    // the UI thread.
    Core().NotifyConnectionEvent(CONN_STATE_CONNECTED, 42);
    EXPECT_EQ(order, (std::vector<std::string>{"infor", "main"}));
    EXPECT_EQ(mainView.CallsOf(kOnConnectionEvent)[0].value, 42);
    EXPECT_TRUE(mainView.CallsOf(kOnConnectionEvent)[0].onUiThread);
    EXPECT_TRUE(loginView.Calls().empty());

    // The main-only form reaches just the main view: main ends with two codes while the
    // information view keeps one.
    Core().NotifyMainConnectionEvent(CONN_STATE_REQUESTED, 0);
    EXPECT_EQ(mainView.Codes(kOnConnectionEvent),
              (std::vector<intptr_t>{CONN_STATE_CONNECTED, CONN_STATE_REQUESTED}));
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{CONN_STATE_CONNECTED}));

    // NotifyMainValue passes its number as the call's code, not its value.
    facade->NotifyMainValue(9);
    EXPECT_EQ(mainView.CallsOf(kOnMainValue)[0].code, 9);

    // A slot's result comes back (slot 2); an empty slot gives 0.
    loginView.SetResult(kOnUpdateCheckState, 1);
    // Call runs the lambda on the view in the slot and returns its result. The login view is set
    // to answer 1, so 1 comes back.
    EXPECT_EQ(
        Core().Views().Call(ViewSlot::kLogin, [](IView& v) { return v.OnUpdateCheckState(6, 0); }),
        1);
    EXPECT_EQ(
        Core().Views().Call(ViewSlot::kNotice, [](IView& v) { return v.OnUpdateCheckState(6, 0); }),
        0);
}

// After UnregisterView no kind of notification reaches the removed views, their slot reads null
// and the broadcast list shrinks to the information view.
TEST_F(Controller, UnregisteredViewIsNoLongerCalled) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    facade->RegisterMainView(&mainView);
    facade->RegisterInforView(&inforView);
    facade->RegisterLoginView(&loginView);

    facade->UnregisterView(&mainView);
    facade->UnregisterView(&loginView);
    // Three different notification kinds are sent, to show that none of them reaches an
    // unregistered view.
    Core().NotifyConnectionEvent(CONN_STATE_STOPPED, 0);
    Core().NotifyLoginResult(LOGIN_RESULT_OK);
    Core().NotifyMainValue(1);
    EXPECT_TRUE(mainView.Calls().empty());
    EXPECT_TRUE(loginView.Calls().empty());
    EXPECT_EQ(inforView.Codes(kOnConnectionEvent), (std::vector<intptr_t>{CONN_STATE_STOPPED}));
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMain), nullptr);
    EXPECT_EQ(Core().Views().NotifyViews(), (std::vector<IView*>{&inforView}));
}

TEST_F(Controller, UnregisterWaitsForACallInProgress) {
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    // The login handler blocks on this event until the test sets it, which holds a call into the
    // view open.
    const plat::EventHandle release = plat::EventHandle::Create(true, false);
    loginView.SetHandler(kOnLoginResult, [release](intptr_t, intptr_t) {
        release.Wait(plat::kInfinite);
        return 0;
    });
    std::thread worker([this] { Core().NotifyLoginResult(LOGIN_RESULT_BUSY); });
    // Unregistering starts only after the call has entered the handler, so the wait below is
    // really for a call in progress.
    ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_BUSY));

    std::atomic<bool> unregistered{false};
    std::thread window([&] {
        Core().UnregisterView(&loginView);
        unregistered = true;
    });
    // Gives a non-waiting UnregisterView time to return. The flag still being false shows it
    // blocks until release.Set() lets the handler end.
    plat::Sleep(300);
    EXPECT_FALSE(unregistered);  // the view object must outlive the call
    release.Set();
    window.join();
    worker.join();
    EXPECT_TRUE(unregistered);
}

TEST_F(Controller, WindowGoingAwayWhileAWorkerWaitsForItDoesNotHang) {
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    // The UI thread is busy when the worker's call arrives, then the window goes: it marks
    // itself destroyed and unregisters on the UI thread, which keeps serving sent calls while
    // it waits, so the worker's call ends (doing nothing) and so does the unregistering.
    const plat::EventHandle gate = plat::EventHandle::Create(true, false);
    std::atomic<bool> windowGone{false};
    // The posted task occupies the UI thread on the gate, so the worker's login call arrives while
    // the UI thread is busy.
    ui.Post([&] {
        gate.Wait(plat::kInfinite);
        loginView.MarkDestroyed();
        Core().UnregisterView(&loginView);
        windowGone = true;
    });
    std::thread worker([this] { Core().NotifyLoginResult(LOGIN_RESULT_OK); });
    // Lets the worker's call reach its wait before the UI thread is freed.
    plat::Sleep(200);
    gate.Set();
    // Returning from join shows the worker was not left waiting on the gone window.
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return windowGone.load(); }));
    // The handler never ran, because the view was marked destroyed before the queued call was
    // served.
    EXPECT_TRUE(loginView.Calls().empty());
}

// Each worker ends only on its own flag, and both have finished when DestroyCore returns. So
// teardown sets the quitting and stop flags and waits for every worker before the controller goes.
TEST_F(Controller, TeardownEndsEveryWorkerFirst) {
    std::atomic<int> finished{0};
    CClientCore& core = Core();
    // Workers that end on the quitting flag and on the stop flag; each touches the controller
    // until its very end.
    ASSERT_TRUE(core.StartWorker([&core, &finished] {
        while (!core.m_bQuitting)
            plat::Sleep(50);
        plat::Sleep(200);
        // Touches the controller 200 ms after the quitting flag is seen. This would use a
        // destroyed object if teardown did not wait.
        core.AddPushMessages({"still here"});
        ++finished;
    }));
    ASSERT_TRUE(core.StartWorker([&core, &finished] {
        while (!core.m_bStopRequested)
            plat::Sleep(50);
        ++finished;
    }));
    EXPECT_EQ(core.RunningWorkers(), 2u);

    DestroyCore();
    EXPECT_EQ(finished, 2);
}

// After Shutdown, StartWorker returns false, Login starts nothing and leaves the result 0, and
// notifications no longer reach registered views.
TEST_F(Controller, NothingStartsOnceShuttingDown) {
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().Shutdown();
    EXPECT_TRUE(Core().IsShuttingDown());
    EXPECT_FALSE(Core().StartWorker([] {}));
    Core().Login(Account(L"demo", L"demo1234"));
    EXPECT_FALSE(Core().IsLoginRunning());
    EXPECT_EQ(Core().GetLoginResult(), 0);
    Core().NotifyLoginResult(LOGIN_RESULT_OK);
    EXPECT_TRUE(loginView.Calls().empty());
    Core().Shutdown();  // a second time is harmless
}

// A recording view that also offers the main-window operations, counting each ExitApp and
// ExitForUpdate it receives.
class FakeMainWindow : public RecordingView, public IMainWindowOps {
public:
    using RecordingView::RecordingView;
    void ExitApp() override { ++exits; }
    void ExitForUpdate() override { ++updateExits; }
    int exits = 0;
    int updateExits = 0;
};

// ExitApp and the update exit act only when the main slot holds a view that also implements
// IMainWindowOps. ExitMainWindowForUpdate returns whether such a window was reached.
TEST_F(Controller, ExitAppReachesTheMainWindow) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    facade->ExitApp();  // no main view: nothing
    facade->RegisterMainView(&mainView);
    facade->ExitApp();  // a view without window operations: nothing

    FakeMainWindow window(ui, "window");
    facade->RegisterMainView(&window);
    facade->ExitApp();
    EXPECT_EQ(window.exits, 1);
    EXPECT_TRUE(Core().ExitMainWindowForUpdate());
    EXPECT_EQ(window.updateExits, 1);
    facade->UnregisterView(&window);
    EXPECT_FALSE(Core().ExitMainWindowForUpdate()) << "no main window: nothing ended";
}

// The handle is kept in config.dat under LOGIN/H as decimal text. A missing key, "0", an empty
// string or non-digits all read back as 0.
TEST_F(Controller, MainWindowHandleStore) {
    EXPECT_EQ(ReadMainWindowHandle(), 0u);  // no config.dat
    // The largest 32-bit value round-trips too; it is stored as "4294967295", as checked below.
    for (HWND hwnd : {HWND(1), HWND(123456), HWND(0xFFFFFFFFu)}) {
        WriteMainWindowHandle(hwnd);
        EXPECT_EQ(CClientFacade::GetInstance()->ReadMainWindowHandle(), hwnd);
    }
    EXPECT_EQ(CIniFile(L"config.dat").GetString(L"LOGIN", L"H", L""), L"4294967295");
    for (const wchar_t* text : {L"0", L"", L"abc"}) {
        CIniFile(L"config.dat").WriteString(L"LOGIN", L"H", text);
        EXPECT_EQ(ReadMainWindowHandle(), 0u);
    }
}

// A non-empty batch appends to the queue in order, while an empty batch leaves it empty. Reading
// returns a copy and does not drain.
TEST_F(Controller, PushQueueHandOff) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    facade->AddPushMessages({"a", "b", "c"});
    facade->AddPushMessages({});
    EXPECT_TRUE(facade->GetPushMessages().empty());
    facade->AddPushMessages({"1", "2"});
    facade->AddPushMessages({"3"});
    EXPECT_EQ(facade->GetPushMessages(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(facade->GetPushMessages().size(), 3u);  // a copy: the queue stays
}

// AddRoutes appends to the facade's list. Both the adapter step and DeleteAddedRoutes return 1,
// and the route object remembers exactly the rows it added so it can delete them.
TEST_F(Controller, RoutesAreAddedAndDeletedByTheOneRouteObject) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    const std::vector<RouteItem> routes{{"10.8.0.0", "255.255.0.0"},
                                        {"192.168.77.0", "255.255.255.0"}};
    facade->AddRoutes(routes);
    EXPECT_EQ(facade->AddRoutesThroughAdapter(kEthIndex, 1), 1);
    EXPECT_EQ(plat::sim::iphlp::AddedRoutes().size(), 2u);
    EXPECT_EQ(Core().GetRoute().GetAddedRows().size(), 2u);

    EXPECT_EQ(Core().DeleteAddedRoutes(), 1);
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());

    facade->AddRoutes(routes);
    // The same two routes added again give four entries: duplicates are kept.
    EXPECT_EQ(facade->GetRoutes().size(), 4u);  // appended: the list keeps every entry
}

// GetPingResult copies only a finished task with the asked tag. Of two finished tasks with tag 4,
// the later one added wins. An unfinished tag (5) or an unknown tag (99) leaves the output
// untouched.
TEST_F(Controller, PingResultOfATag) {
    ProxyNode node;
    node.server_name = L"n1";
    PingTask first;
    first.tag = 4;
    first.done = 1;
    // Copies tag 4 and done 1 from the first task, differing only by its one node.
    PingTask second = first;
    second.nodes = {node};
    PingTask unfinished;
    unfinished.tag = 5;
    Core().AddPingResult(first);
    Core().AddPingResult(second);
    Core().AddPingResult(unfinished);

    PingTask out;
    out.tag = -1;
    CClientFacade::GetInstance()->GetPingResult(&out, 4);
    EXPECT_EQ(out.tag, 4);
    ASSERT_EQ(out.nodes.size(), 1u);  // the later of the two
    EXPECT_EQ(out.nodes[0].server_name, L"n1");

    PingTask untouched;
    untouched.tag = -1;
    Core().GetPingResult(&untouched, 5);
    EXPECT_EQ(untouched.tag, -1);
    Core().GetPingResult(&untouched, 99);
    EXPECT_EQ(untouched.tag, -1);
}

TEST_F(Controller, ModeOsVersionAndTipFlag) {
    CClientFacade* facade = CClientFacade::GetInstance();
    Core();
    // Mode 2 is kept by the proxy manager, while the status store's MODE value reads "3".
    facade->SetProxyMode(2);
    EXPECT_EQ(facade->GetProxyMode(), 2);
    EXPECT_EQ(Core().GetProxyManage()->GetMode(), 2);
    EXPECT_EQ(StoreValue("status", "MODE"), L"3");

    // The raw text, spaces included, goes to the proxy manager; GetOsVersion returns it trimmed.
    facade->SetOsVersion(L"  10,0,19045,1  ");
    EXPECT_EQ(Core().GetProxyManage()->GetOsVersion(), L"  10,0,19045,1  ");
    EXPECT_EQ(facade->GetOsVersion(), L"10,0,19045,1");

    // The tip flag is written to both config.dat and https.dat under NOTICE/TIP.
    facade->SaveTipNotice(1);
    EXPECT_EQ(CIniFile(L"config.dat").GetInt(L"NOTICE", L"TIP", 0), 1);
    EXPECT_EQ(CIniFile(L"https.dat").GetInt(L"NOTICE", L"TIP", 0), 1);
}

TEST_F(Controller, OnlyWebAddressesAreOpened) {
    for (const wchar_t* url : {L"http://example.test/pay", L"HTTPS://example.test/", L""}) {
        OpenUrl(url);
    }
    for (const wchar_t* url :
         {L"file:///etc/passwd", L"javascript:alert(1)", L"calc.exe", L"httpx://a", L" http://a"}) {
        OpenUrl(url);
    }
    EXPECT_EQ(OpenedUrls(),
              (std::vector<SStringW>{L"http://example.test/pay", L"HTTPS://example.test/"}));

    // The service chat opens GetServiceChatLink as a third address. The chat URL carries the query
    // shown, and no copy box appears because the open succeeded.
    Core().OpenServiceChat();
    ASSERT_EQ(OpenedUrls().size(), 3u);
    EXPECT_EQ(OpenedUrls()[2], GetServiceChatLink());
    EXPECT_NE(Core().GetServiceChatUrl().Find(L"?_type=wpa&qidian=true"), -1);
    EXPECT_TRUE(UrlBoxes().empty());
}

// A page the browser could not be opened with (the desktop's shell out of reach, nothing
// opened in this process) is shown for the user to copy; a refused address is not.
TEST_F(Controller, AnAddressTheBrowserCouldNotTakeIsShownToCopy) {
    // Every open now fails with the shell error. The two web addresses land in the copy boxes,
    // while the refused and empty ones do not.
    FailUrlOpens(plat::shell::kErrorDesktopShellUnreachable);
    OpenUrl(L"https://example.test/help?a=1&b=2");
    OpenUrl(L"javascript:alert(1)");
    OpenUrl(L"");
    Core().OpenServiceChat();
    EXPECT_TRUE(OpenedUrls().empty());
    EXPECT_EQ(UrlBoxes(),
              (std::vector<SStringW>{L"https://example.test/help?a=1&b=2", GetServiceChatLink()}));

    // Passing 0 lets opens succeed again. The two earlier boxes stay, and none is added.
    FailUrlOpens(0);
    OpenUrl(L"https://example.test/");
    EXPECT_EQ(OpenedUrls(), std::vector<SStringW>{L"https://example.test/"});
    EXPECT_EQ(UrlBoxes().size(), 2u);
}

// Each "\r\n" pair becomes backslash, @, n, while a lone "\n" is left as is. Unescaping restores
// the original text exactly.
TEST_F(Controller, LineBreakForm) {
    SStringW text = L"one\r\ntwo\r\n\nthree";
    EscapeLineBreaks(text);
    EXPECT_EQ(text, L"one\\@ntwo\\@n\nthree");
    UnescapeLineBreaks(text);
    EXPECT_EQ(text, L"one\r\ntwo\r\n\nthree");
}

// GetPathKind gives 1 for a directory (the test folder), 0 for a file and -1 for a missing path.
TEST_F(Controller, PathKind) {
    WriteProgramFile("file.txt", "x");
    EXPECT_EQ(CClientCore::GetPathKind(SStringW(plat::Utf8ToWide(m_dir.str()))), 1);
    EXPECT_EQ(CClientCore::GetPathKind(SStringW(plat::Utf8ToWide(ProgramFile("file.txt")))), 0);
    EXPECT_EQ(CClientCore::GetPathKind(SStringW(plat::Utf8ToWide(ProgramFile("missing")))), -1);
}

// A checker whose Check always answers 1 and whose update does nothing. It exposes the base's URL
// list for inspection.
class FakeUpdate : public CAutoUpdate {
public:
    int Check() override { return 1; }
    void DoUpdate(IView*) override {}
    const std::vector<SStringW>& Urls() const { return m_listUrls; }
};

TEST_F(Controller, UpdateCheckerComesFromTheInstalledMaker) {
    CAutoUpdate::SetMaker(nullptr);
    EXPECT_NE(CAutoUpdate::Create(), nullptr);  // the real checker when no maker is installed
    CAutoUpdate::SetMaker([] { return std::make_unique<FakeUpdate>(); });
    const std::unique_ptr<CAutoUpdate> checker = CAutoUpdate::Create();
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->Check(), 1);
    EXPECT_EQ(checker->m_bNeedUpdate, 0);
    const auto& urls = static_cast<FakeUpdate&>(*checker).Urls();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].Find(L"https://"), 0);
    // Clears the maker so later tests get the real checker again.
    CAutoUpdate::SetMaker(nullptr);
}

}  // namespace
