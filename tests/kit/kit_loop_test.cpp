// The message loop: calls sent from other threads, posts, quit, timers, waits.
#include <atomic>
#include <thread>

#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Private message ids above WM_USER; WorkerHost handles the three of them and passes every other
// message on.
constexpr UINT WM_TEST_DOUBLE = WM_USER + 1;
constexpr UINT WM_TEST_END = WM_USER + 2;
constexpr UINT WM_TEST_NESTED = WM_USER + 3;

const char* kPlain =
    R"(<SOUI size="100,100"><root><imgbtn name="btn_ok" id="1" pos="0,0" size="10,10"/></root></SOUI>)";

// Host that records each message it handles and each timer it gets, so tests can see which thread
// served a call and in what order calls arrived.
class WorkerHost : public SHostDialog {
public:
    explicit WorkerHost(LPCWSTR layout) : SHostDialog(layout) {}
    // Captured when the host is built, so the host must be built on the thread that pumps its
    // messages; any handler run elsewhere sets offUiThread.
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<WPARAM> seen;
    bool offUiThread = false;
    std::vector<UINT_PTR> timers;
    // Left empty, WM_TEST_NESTED answers 0; set, its return value becomes the sender's result.
    std::function<LRESULT()> onNested;

    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& result) override {
        if (std::this_thread::get_id() != uiThread)
            offUiThread = true;
        switch (msg) {
            // Answers twice wParam and logs wParam, so a sender can check both its own result and
            // the order calls were served in.
            case WM_TEST_DOUBLE:
                seen.push_back(wp);
                result = static_cast<LRESULT>(wp * 2);
                return TRUE;
            // The dialog's result (7) and the sender's result (42) differ, so a test can tell
            // which path each value came through.
            case WM_TEST_END:
                EndDialog(7);
                result = 42;
                return TRUE;
            case WM_TEST_NESTED:
                result = onNested ? onNested() : 0;
                return TRUE;
            default:
                return FALSE;
        }
    }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
};

TEST_F(KitTest, SendFromSeveralWorkersRunsEachCallOnTheUiThread) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    const HWND hwnd = host.Create(0);
    ASSERT_NE(hwnd, 0u);
    constexpr int kWorkers = 4;
    constexpr int kCalls = 50;
    std::atomic<int> done{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kCalls; ++i) {
                // Worker number in the thousands, call number below, e.g. worker 3, call 7 sends
                // 3007 and expects 6014; this decodes only while kCalls stays under 1000.
                const WPARAM v = static_cast<WPARAM>(w * 1000 + i);
                if (SendMessageW(hwnd, WM_TEST_DOUBLE, v, 0) != static_cast<LRESULT>(v * 2))
                    ++wrong;
            }
            ++done;
        });
    // Each SendMessageW blocks until this thread serves it, so the test thread must pump until
    // every worker has finished.
    EXPECT_TRUE(driver->PumpUntil([&] { return done == kWorkers; }, 20000));
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(host.offUiThread);
    ASSERT_EQ(host.seen.size(), static_cast<size_t>(kWorkers * kCalls));
    // Each worker's calls ran in its own order.
    for (int w = 0; w < kWorkers; ++w) {
        // Splits the log by worker and checks each worker's calls came back as 0, 1, 2, …, even
        // though calls from different workers interleave.
        std::vector<WPARAM> mine;
        for (WPARAM v : host.seen)
            if (static_cast<int>(v / 1000) == w)
                mine.push_back(v % 1000);
        for (size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i], i);
    }
}

TEST_F(KitTest, SendFromAWorkerIsServedByAModalLoop) {
    AddLayout(L"plain", kPlain);
    WorkerHost dlg(L"LAYOUT:plain");
    std::thread worker;
    std::atomic<LRESULT> got{-1};
    // Runs once the modal loop has started, so the worker's send can only be served by that modal
    // loop.
    driver->OnNextModal([&](SHostDialog& d) {
        const HWND hwnd = d.m_hWnd;
        worker = std::thread([&got, hwnd] { got = SendMessageW(hwnd, WM_TEST_END, 0, 0); });
    });
    // The dialog ends with EndDialog's 7 while the worker gets the handler's 42.
    EXPECT_EQ(dlg.DoModal(0), 7);
    worker.join();
    EXPECT_EQ(got, 42);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(KitTest, ASentCallMayRunANestedModalDialog) {
    AddLayout(L"plain", kPlain);
    WorkerHost main(L"LAYOUT:plain");
    ASSERT_NE(main.Create(0), 0u);
    WorkerHost inner(L"LAYOUT:plain");
    // The sent call is served inside the pump, and the nested DoModal runs inside that handler;
    // the hook ends it with 5, which becomes the worker's result.
    main.onNested = [&inner] { return static_cast<LRESULT>(inner.DoModal(0)); };
    driver->OnNextModal([](SHostDialog& d) { d.EndDialog(5); });
    std::atomic<LRESULT> got{-1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        got = SendMessageW(main.m_hWnd, WM_TEST_NESTED, 0, 0);
        done = true;
    });
    EXPECT_TRUE(driver->PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(got, 5);
}

TEST_F(KitTest, SendToADestroyedWindowReturnsZeroAtOnce) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    const HWND hwnd = host.Create(0);
    ASSERT_NE(hwnd, 0u);
    // Queued while the window lived, destroyed before its turn.
    std::atomic<LRESULT> got{-1};
    std::thread worker([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 21, 0); });
    // Spins until the send is queued, so the window is destroyed after the call was queued but
    // before it was served.
    while (app->GetMsgLoop().PendingSentCount() == 0)
        std::this_thread::yield();
    host.DestroyWindow();
    driver->PumpIdle();
    worker.join();
    // A queued call for a window that goes away is answered with 0 and its handler never runs.
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(host.seen.empty());
    // Sent after the window is gone: 0 without any pumping.
    std::thread late([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 21, 0); });
    late.join();
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageW(hwnd, WM_TEST_DOUBLE, 1, 0));
}

TEST_F(KitTest, SendAfterTheLoopEndedReturnsZero) {
    AddLayout(L"plain", kPlain);
    SHostWnd main(L"LAYOUT:plain");
    const HWND mainWnd = main.Create(0);
    WorkerHost other(L"LAYOUT:plain");
    const HWND hwnd = other.Create(0);
    ASSERT_NE(hwnd, 0u);
    std::atomic<LRESULT> got{-1};
    std::thread waiting([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 3, 0); });
    while (app->GetMsgLoop().PendingSentCount() == 0)
        std::this_thread::yield();
    // The main window goes; the loop ends at once and releases the waiting call.
    main.PostMessage(WM_CLOSE);
    // WM_CLOSE on the main window ends Run with 0.
    EXPECT_EQ(app->Run(mainWnd), 0);
    waiting.join();
    // Either the waiting call was served before the loop ended (3 doubled is 6) or it was released
    // with 0.
    EXPECT_TRUE(got == 0 || got == 6);
    std::thread late([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 3, 0); });
    late.join();
    EXPECT_EQ(got, 0);
}

TEST_F(KitTest, WaitingSendersAreReleasedWhenTheApplicationGoes) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    const HWND hwnd = host.Create(0);
    std::atomic<LRESULT> got{-1};
    std::thread waiting([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 3, 0); });
    while (app->GetMsgLoop().PendingSentCount() == 0)
        std::this_thread::yield();
    host.DestroyWindow();
    // Tearing down the driver and the application must release the blocked sender, or the join
    // below would hang.
    driver.reset();
    app.reset();
    waiting.join();
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(host.seen.empty());
    // Even from the test thread, a send after the application is gone returns 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST_DOUBLE, 3, 0), 0);
}

TEST_F(KitTest, QuitEndsNestedLoopsOneAfterTheOther) {
    AddLayout(L"plain", kPlain);
    WorkerHost main(L"LAYOUT:plain");
    ASSERT_NE(main.Create(0), 0u);
    WorkerHost dlg(L"LAYOUT:plain");
    // WM_QUIT is posted from inside the modal loop, which runs nested in Run's handling of the
    // posted WM_TEST_NESTED.
    driver->OnNextModal([](SHostDialog&) { PostQuitMessage(9); });
    main.onNested = [&dlg] { return static_cast<LRESULT>(dlg.DoModal(0)); };
    main.PostMessage(WM_TEST_NESTED);
    // The modal loop takes WM_QUIT, ends and posts it again; Run then ends with it.
    EXPECT_EQ(app->Run(main.m_hWnd), 9);
    // Quit ends the dialog but leaves the main window alive.
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_TRUE(main.IsWindow());
}

TEST_F(KitTest, PostedMessagesKeepTheirOrder) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    ASSERT_NE(host.Create(0), 0u);
    // All posts come from one worker, so their order in the queue is fixed before any is served.
    std::thread worker([&] {
        for (WPARAM i = 0; i < 20; ++i)
            PostMessageW(host.m_hWnd, WM_TEST_DOUBLE, i, 0);
    });
    worker.join();
    driver->PumpIdle();
    ASSERT_EQ(host.seen.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(host.seen[i], i);
}

TEST_F(KitTest, TimersFireByIdAndPeriod) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    ASSERT_NE(host.Create(0), 0u);
    host.SetTimer(105, 1000);
    host.SetTimer(120, 60000);
    // 999 units in, the 1000-unit timer has not fired; one more unit fires it once.
    driver->AdvanceTime(999);
    EXPECT_TRUE(host.timers.empty());
    driver->AdvanceTime(1);
    EXPECT_EQ(host.timers, std::vector<UINT_PTR>{105});
    // At 60000 in total, timer 105 has fired 60 times and timer 120 once.
    driver->AdvanceTime(59000);
    EXPECT_EQ(std::count(host.timers.begin(), host.timers.end(), 105u), 60);
    EXPECT_EQ(std::count(host.timers.begin(), host.timers.end(), 120u), 1);
    // A killed timer stops; the others go on.
    host.timers.clear();
    host.KillTimer(105);
    driver->AdvanceTime(60000);
    EXPECT_EQ(host.timers, std::vector<UINT_PTR>{120});
    // Setting an id again restarts it from now.
    host.timers.clear();
    // Timer 120 is reset 30000 into its period, so its next firing is 60000 after the reset, not
    // 30000.
    driver->AdvanceTime(30000);
    host.SetTimer(120, 60000);
    driver->AdvanceTime(30000);
    EXPECT_TRUE(host.timers.empty());
    driver->AdvanceTime(30000);
    EXPECT_EQ(host.timers, std::vector<UINT_PTR>{120});
    // Animation ticks of the kit never show up as WM_TIMER.
    struct Ticker : ITimelineHandler {
        int ticks = 0;
        void OnNextFrame() override { ++ticks; }
    } ticker;
    host.KillTimer(120);
    host.timers.clear();
    EXPECT_TRUE(host.RegisterTimelineHandler(&ticker));
    driver->AdvanceTime(100);
    // 100 units gave 10 ticks, one tick per 10 units, and none reached OnTimer.
    EXPECT_EQ(ticker.ticks, 10);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.UnregisterTimelineHandler(&ticker));
    driver->AdvanceTime(100);
    EXPECT_EQ(ticker.ticks, 10);
    // A destroyed window's timers are gone.
    host.SetTimer(1, 10);
    host.DestroyWindow();
    driver->AdvanceTime(100);
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(KitTest, TimelineHandlerMayUnregisterDuringATick) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    ASSERT_NE(host.Create(0), 0u);
    struct SelfStop : ITimelineHandler {
        SHostWnd* host = nullptr;
        ITimelineHandler* other = nullptr;
        int ticks = 0;
        // On its third tick each handler unregisters itself and the other one.
        void OnNextFrame() override {
            if (++ticks == 3) {
                host->UnregisterTimelineHandler(this);
                host->UnregisterTimelineHandler(other);
            }
        }
    };
    SelfStop a, b;
    a.host = b.host = &host;
    a.other = &b;
    b.other = &a;
    host.RegisterTimelineHandler(&a);
    host.RegisterTimelineHandler(&b);
    // 200 units would give 20 ticks each; a stops both on its third, and b, called after a in the
    // same round, has had only two.
    driver->AdvanceTime(200);
    EXPECT_EQ(a.ticks, 3);
    EXPECT_EQ(b.ticks, 2);
}

TEST_F(KitTest, WaitWithPumpServesTheWorkerItWaitsFor) {
    AddLayout(L"plain", kPlain);
    WorkerHost host(L"LAYOUT:plain");
    const HWND hwnd = host.Create(0);
    ASSERT_NE(hwnd, 0u);
    std::atomic<LRESULT> got{-1};
    // The worker blocks in SendMessageW until this thread pumps.
    plat::ThreadHandle worker =
        plat::ThreadHandle::Start([&] { got = SendMessageW(hwnd, WM_TEST_DOUBLE, 8, 0); });
    // A plain wait here would never end: the worker waits for this thread.
    EXPECT_EQ(WaitWithPump(worker, plat::kInfinite), plat::kWaitObject0);
    EXPECT_EQ(got, 16);
    plat::EventHandle never = plat::EventHandle::Create(true, false);
    // An event never set times out after the given 20; an already set one returns at once.
    EXPECT_EQ(WaitWithPump(never, 20), plat::kWaitTimeout);
    plat::EventHandle set = plat::EventHandle::Create(true, true);
    EXPECT_EQ(WaitWithPump(set, plat::kInfinite), plat::kWaitObject0);
}

TEST_F(KitTest, MessageBoxFromAWorkerWaitsForTheAnswer) {
    // Installs a translation for the messagebox context so the box's "ok" button shows the
    // translated text.
    res.Add(L"translator", L"lang_cn", R"(<language name="简体中文"><context name="messagebox">
        <message><source>ok</source><translation>确定</translation></message></context></language>)");
    pugi::xml_document doc;
    ASSERT_TRUE(app->LoadXmlDocment(doc, L"translator:lang_cn"));
    auto lang = app->GetTranslator().CreateLang();
    ASSERT_TRUE(lang->Load(doc.document_element()));
    app->GetTranslator().InstallLang(std::move(lang));

    // A dialog hook is not taken by message boxes.
    driver->OnNextModal([](SHostDialog& dlg) { dlg.EndDialog(IDOK); });
    // Answers IDCANCEL only for this exact text and caption, so IDCANCEL shows the worker's box
    // reached this hook with both strings intact.
    driver->OnNextMessageBox([](const SStringW& text, const SStringW& caption) {
        return text == L"网络错误" && caption == L"支付" ? IDCANCEL : IDOK;
    });
    std::atomic<int> got{-1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        got = SMessageBox(0, L"网络错误", L"支付", MB_OK);
        done = true;
    });
    EXPECT_TRUE(driver->PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(got, IDCANCEL);
    // The log holds caption first, then text.
    ASSERT_EQ(app->GetMessageBoxLog().size(), 1u);
    EXPECT_EQ(app->GetMessageBoxLog()[0].first, L"支付");
    EXPECT_EQ(app->GetMessageBoxLog()[0].second, L"网络错误");
    // On the UI thread it runs at once; the button text comes from the translator.
    SStringW okText;
    bool cancelShown = true;
    // A kMessageBox hook sees the built dialog, so it can check that MB_OK hides the cancel button
    // and that the ok text was translated.
    app->AddModalHook(SModalInfo::kMessageBox, [&](const SModalInfo& info) -> INT_PTR {
        okText = info.dialog->FindChildByName(L"btn_ok")->GetWindowText();
        cancelShown = info.dialog->FindChildByName(L"btn_cancel")->IsVisible(FALSE);
        return IDOK;
    });
    EXPECT_EQ(SMessageBox(0, L"x", L"y", MB_OK), IDOK);
    EXPECT_EQ(okText, L"确定");
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(app->PendingModalHooks(), 1u);  // the dialog hook was never used
}

}  // namespace
