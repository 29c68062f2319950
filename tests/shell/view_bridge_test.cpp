// The view bridge: controller calls reach their window on the UI thread; a window that is gone
// (or never took the operation) is not reached and gives 0.
#include <atomic>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "core/view_registry.h"
#include "kit/win_api.h"
#include "platform/thread.h"
#include "ui/shell/view/view_messages.h"
#include "ui/shell/view/view_window.h"

namespace {

using shelltest::ShellTest;

// Layout that SetUp registers under "view_test" and that ViewHost loads. It has one text element
// filling the host, so the window can be created without any real screen.
constexpr char kLayout[] =
    R"(<SOUI size="100,80"><root><text name="label" pos="0,0,-0,-0"/></root></SOUI>)";

// One view message as ViewHost received it, with wparam and lparam as they arrived. onUiThread
// compares the handling thread with the thread that built the host.
struct Received {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool onUiThread;
};

// Window that records every view message it takes. The forward flags passed to TViewWindow choose
// which operations reach it as messages.
class ViewHost : public TViewWindow<SOUI::SHostWnd> {
public:
    explicit ViewHost(unsigned forwards) : TViewWindow(L"LAYOUT:view_test", forwards) {}

    // Claims only messages from WM_VIEW_BASE to WM_VIEW_NODESELECT. Returning FALSE for the rest
    // leaves them to the base window. Only WM_VIEW_UPDATECHECK answers with a value
    // (updateAnswer); every other view message answers 0.
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg < WM_VIEW_BASE || msg > WM_VIEW_NODESELECT)
            return FALSE;
        received.push_back({msg, wp, lp, std::this_thread::get_id() == uiThread});
        ++count;
        if (msg == WM_VIEW_NODESELECT)
            nodesAtMessage.push_back(GetViewSelectedNode());
        result = msg == WM_VIEW_UPDATECHECK ? updateAnswer : 0;
        return TRUE;
    }

    // Set when the host is constructed on the test thread, which is the thread that pumps messages
    // in these tests.
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<Received> received;
    std::atomic<int> count{0};
    std::vector<ProxyNode*> nodesAtMessage;  // the kept node as each WM_VIEW_NODESELECT arrives
    // With the default of 1, a worker's OnUpdateCheckState call through the registry returns 1.
    LRESULT updateAnswer = 1;
};

// Every forward flag, so a host built with kAll takes all seven operations as messages.
constexpr unsigned kAll = CWindowView::kForwardUpdateCheck | CWindowView::kForwardUpdateProgress |
                          CWindowView::kForwardLoginResult | CWindowView::kForwardConnection |
                          CWindowView::kForwardNodeList | CWindowView::kForwardNotice |
                          CWindowView::kForwardNodeSelect;

class ViewBridge : public ShellTest {
protected:
    // The layout must be registered before any ViewHost is created, because the host loads
    // "LAYOUT:view_test" by name.
    void SetUp() override {
        ShellTest::SetUp();
        AddLayout(L"view_test", kLayout);
        Kit();
    }

    // Runs fn on a worker while the UI thread keeps serving the calls it sends.
    template <typename Fn>
    void OnWorker(Fn fn) {
        plat::EventHandle done = plat::EventHandle::Create(true, false);
        std::thread worker([&] {
            fn();
            done.Set();
        });
        // A plain wait here would deadlock, because each worker call blocks until this thread
        // handles its message. WaitWithPump serves those calls while it waits, for at most 10 s.
        // The join follows so that fn, captured by reference, is finished before OnWorker returns.
        EXPECT_EQ(SOUI::WaitWithPump(done, 10000), plat::kWaitObject0);
        worker.join();
    }
};

TEST_F(ViewBridge, WorkerCallsReachTheWindowOnTheUiThreadWithTheirMessages) {
    ViewHost host(kAll);
    ASSERT_NE(host.Create(0), 0u);
    // The first registration happens before Core() exists and has nothing to join. The second,
    // after Core(), is the one the registry keeps.
    host.RegisterView(ViewSlot::kLogin);
    Core();
    host.RegisterView(ViewSlot::kLogin);
    int answer = -1;
    OnWorker([&] {
        CViewRegistry& views = Core().Views();
        // Of these calls, only OnUpdateCheckState returns a value; it is the handler's
        // updateAnswer.
        answer = views.Call(ViewSlot::kLogin, [](IView& v) { return v.OnUpdateCheckState(6, 0); });
        views.Call(ViewSlot::kLogin, [](IView& v) { v.OnUpdateProgress(114, 7); });
        views.Call(ViewSlot::kLogin, [](IView& v) { v.OnLoginResult(3, 0); });
        views.Call(ViewSlot::kLogin, [](IView& v) { v.OnConnectionEvent(4, 2); });
        views.Call(ViewSlot::kLogin, [](IView& v) { v.OnNodeListState(2, 12029); });
        views.Call(ViewSlot::kLogin, [](IView& v) { v.OnNotice(0, 99); });
    });
    EXPECT_EQ(answer, 1) << "slot 2 gives the handler's result";
    // Each call arrives in call order, with its first argument as wparam and its second as lparam,
    // and is handled on the UI thread.
    const std::vector<Received> expected = {
        {WM_VIEW_UPDATECHECK, 6, 0, true},  {WM_VIEW_UPDATEPROGRESS, 114, 7, true},
        {WM_VIEW_LOGIN, 3, 0, true},        {WM_VIEW_CONNECTION, 4, 2, true},
        {WM_VIEW_NODELIST, 2, 12029, true}, {WM_VIEW_NOTICE, 0, 99, true}};
    ASSERT_EQ(host.received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host.received[i].msg, expected[i].msg) << i;
        EXPECT_EQ(host.received[i].wp, expected[i].wp) << i;
        EXPECT_EQ(host.received[i].lp, expected[i].lp) << i;
        EXPECT_TRUE(host.received[i].onUiThread) << i;
    }
}

// Pins the numeric values so a change in the message header breaks this test instead of the
// windows that depend on them.
TEST_F(ViewBridge, MessageValuesAreTheFixedOnes) {
    EXPECT_EQ(VIEW_WINDOW_ID, 30000);
    const std::vector<std::pair<UINT, UINT>> table = {
        {WM_VIEW_LOGIN, 13369},       {WM_VIEW_CONNECTION, 13370},     {WM_VIEW_NODELIST, 13371},
        {WM_VIEW_UPDATECHECK, 13374}, {WM_VIEW_UPDATEPROGRESS, 13375}, {WM_VIEW_NOTICE, 13377},
        {WM_VIEW_NODESELECT, 13382}};
    for (const auto& [msg, value] : table)
        EXPECT_EQ(msg, value);
}

TEST_F(ViewBridge, OperationsTheWindowDoesNotTakeDoNothing) {
    // Only connection events are forwarded, so every other operation below must return at once
    // without a message.
    ViewHost host(CWindowView::kForwardConnection);
    ASSERT_NE(host.Create(0), 0u);
    EXPECT_EQ(host.OnUpdateCheckState(6, 0), 0) << "an offer to such a view counts as declined";
    host.OnLoginResult(0, 0);
    host.OnNotice(0, 1);
    // OnNodeSelected is not forwarded either, so it does not keep its node; GetViewSelectedNode
    // stays null below.
    host.OnMainValue(5, 0);
    host.OnNodeSelected(1234, 0);
    EXPECT_TRUE(host.received.empty());
    EXPECT_EQ(host.GetViewSelectedNode(), nullptr);
    host.OnConnectionEvent(1, 0);  // on the UI thread the handler runs at once
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].msg, WM_VIEW_CONNECTION);
}

TEST_F(ViewBridge, NodeSelectedKeepsTheNodeAndSendsTheValueAsWparam) {
    ViewHost host(CWindowView::kForwardNodeSelect);
    ASSERT_NE(host.Create(0), 0u);
    // Used only as a pointer value to compare in nodesAtMessage.
    ProxyNode* node = reinterpret_cast<ProxyNode*>(0x1000);
    host.OnNodeSelected(reinterpret_cast<intptr_t>(node), 0);
    // Trace: the first call keeps 0x1000 and sends wparam 0; the second keeps null and sends
    // wparam 5. That is why the last kept node is null.
    host.OnNodeSelected(0, 5);  // a null node still sends; the handler finds null
    ASSERT_EQ(host.received.size(), 2u);
    for (const Received& r : host.received) {
        EXPECT_EQ(r.msg, WM_VIEW_NODESELECT);
        EXPECT_EQ(r.lp, 0);
    }
    EXPECT_EQ(host.received[0].wp, 0u);
    EXPECT_EQ(host.received[1].wp, 5u) << "the value goes as wparam";
    // The node is kept before the message is sent, so the handler reads it.
    EXPECT_EQ(host.nodesAtMessage, (std::vector<ProxyNode*>{node, nullptr}));
    EXPECT_EQ(host.GetViewSelectedNode(), nullptr);
}

TEST_F(ViewBridge, ADestroyedWindowIsUnregisteredAndLaterCallsGiveZeroAtOnce) {
    ViewHost host(kAll);
    ASSERT_NE(host.Create(0), 0u);
    host.RegisterView(ViewSlot::kLogin);  // no controller yet: nothing to register with
    Core();
    host.RegisterView(ViewSlot::kLogin);
    EXPECT_TRUE(Core().Views().IsRegistered(&host));
    // The raw handle is saved so that SendMessageW can target it after the window is gone.
    const HWND hwnd = host.m_hWnd;
    host.DestroyWindow();
    // Destroying the window removes it from the registry without an explicit unregister call.
    EXPECT_FALSE(Core().Views().IsRegistered(&host));
    int throughView = -1;
    LRESULT direct = -1;
    OnWorker([&] {
        throughView = host.OnUpdateCheckState(6, 0);
        // Both calls run on a worker, so the test checks that they return 0 without blocking as
        // well as without reaching the host.
        direct = SendMessageW(hwnd, WM_VIEW_UPDATECHECK, 6, 0);
    });
    EXPECT_EQ(throughView, 0);
    EXPECT_EQ(direct, 0);
    EXPECT_TRUE(host.received.empty());
}

TEST_F(ViewBridge, WindowDestroyedWhileAWorkerKeepsCallingNeitherHangsNorIsReachedAfter) {
    // Kept on the heap so the window can be destroyed and then freed while the worker is still
    // calling.
    auto host = std::make_unique<ViewHost>(kAll);
    ASSERT_NE(host->Create(0), 0u);
    host->RegisterView(ViewSlot::kMain);
    Core();
    host->RegisterView(ViewSlot::kMain);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread worker([&] {
        while (!stop) {
            // Reaches the kMain view through the controller. Each call blocks until the UI thread
            // serves it or the window is gone.
            Core().NotifyConnectionEvent(22, 0);
            ++calls;
        }
    });
    // At least three events are delivered before the destroy, so a call is likely in progress when
    // it happens.
    ASSERT_TRUE(Driver().PumpUntil([&] { return host->count >= 3; }));
    host->DestroyWindow();  // waits for the call in progress while serving it
    const int seen = host->count;
    const int before = calls;
    // More than three further worker calls must complete after the destroy. This proves the worker
    // is not stuck, and host->count must not move meanwhile.
    ASSERT_TRUE(Driver().PumpUntil([&] { return calls > before + 3; }));
    EXPECT_EQ(host->count, seen) << "no call reaches a destroyed window";
    // The host is freed while the worker still runs, so any later delivery would touch freed
    // memory.
    host.reset();
    stop = true;
    worker.join();
}

}  // namespace
