// The login dialog's side of the update: the check's states, the question, every progress code
// and the failure box, as the controller's workers send them.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/update_check_codes.h"
#include "devserver/handlers/endpoints.h"
#include "login_fixture.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/stand_in_mover.h"
#include "support/update_host_fixture.h"
#include "update/update_records.h"

namespace logintest {
namespace {

using namespace SOUI;

// Fixture for calling the dialog's update handlers the way the controller's workers do. It also
// shows the blocking page directly and reads the progress bar's value.
class LoginUpdate : public LoginRoadTest {
protected:
    // A view call from a worker thread, as the check and download workers make them.
    int FromWorker(const std::function<int()>& call) {
        int result = -1;
        // The test thread pumps messages until this flag is set, so anything the call hands to the
        // UI thread (a back box, a view change) is served while the worker waits. The worker is
        // joined only after that.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            // Written before the atomic store, so reading it after the flag is seen is ordered.
            result = call();
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        worker.join();
        return result;
    }
    // Returns the dialog's own answer to the state, which is 1 only for an accepted question in
    // the test below.
    int CheckState(TestLoginDlg& d, int state, intptr_t value) {
        return FromWorker([&] { return d.OnUpdateCheckState(state, value); });
    }
    void Progress(TestLoginDlg& d, int code, intptr_t value) {
        FromWorker([&] {
            d.OnUpdateProgress(code, value);
            return 0;
        });
    }
    // Shows the blocking page by hand, so a later state can be seen to hide it or leave it.
    void Block(TestLoginDlg& d) {
        d.FindChildByName(L"update_detection")->SetAttribute(L"show", L"1");
    }
    // The bar's value attribute as text, for example L"37" after the first record below.
    std::wstring Value(TestLoginDlg& d) {
        return driver->GetAttr(d, L"autodown_process", L"value").str();
    }
};

TEST_F(LoginUpdate, CheckStatesAndTheQuestion) {
    // With automatic start off, no check of the dialog's own runs, so every state here comes from
    // the test.
    AutoOff();  // the start's own check is skipped (state 2)
    RunLogin([&](TestLoginDlg& d) {
        EXPECT_FALSE(Shown(d, L"update_detection"));
        Block(d);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_BEGIN, 0), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"正在检查更新......");
        EXPECT_TRUE(Shown(d, L"update_detection"));

        // The value of an error state is the code shown in the status text, here 113.
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ERROR, 113), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新获取失败  错误码:113");
        EXPECT_FALSE(Shown(d, L"update_detection"));

        Block(d);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_MISSING, 0), 0);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"");
        EXPECT_FALSE(Shown(d, L"update_detection"));

        // The question: "确定" gives 1, anything else 0.
        int page = -1;
        // Arranged before the call, because the question box opens inside the worker's call.
        // `page` receives the back box's page, and 1 is the update question.
        AnswerNextBackBox(IDOK, &page);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ASK, 0), 1);
        EXPECT_EQ(page, 1);
        AnswerNextBackBox(IDCANCEL, &page);
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_ASK, 0), 0);

        // Accepted: the download worker starts (no checker in this run: it ends at once).
        EXPECT_EQ(CheckState(d, UPDATE_CHECK_RUN, 0), 0);
        // Codes above 6 are consumed without effect.
        EXPECT_EQ(CheckState(d, 7, 0), 0);
    });
}

TEST_F(LoginUpdate, EveryProgressCode) {
    AutoOff();
    RunLogin([&](TestLoginDlg& d) {
        Block(d);
        Progress(d, UPDATE_SINK_START, 0);
        EXPECT_TRUE(Shown(d, L"autodown_process"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"");
        // For OPENED and RETRY, the value is a pointer to a wide string shown as the status.
        Progress(d, UPDATE_SINK_OPENED, reinterpret_cast<intptr_t>(L"正在下载 core.dll"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"正在下载 core.dll");
        Progress(d, UPDATE_SINK_RETRY, reinterpret_cast<intptr_t>(L"重试 core.dll"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"重试 core.dll");

        // These four codes carry a pointer to an UpdateProgress. The bar takes its percent, so the
        // four rounds expect 37, 47, 57 and 67 in turn.
        const int records[] = {UPDATE_SINK_PROGRESS, UPDATE_SINK_UNZIP, UPDATE_SINK_VERIFY,
                               UPDATE_SINK_DONE};
        int percent = 37;
        for (int code : records) {
            // Lives on this stack frame. Progress returns only after the worker's call has ended,
            // so the pointer stays valid for the whole call.
            UpdateProgress p;
            p.text.Format(L"进度 %d", code);
            p.percent = percent;
            Progress(d, code, reinterpret_cast<intptr_t>(&p));
            EXPECT_EQ(Text(d, L"txt_login_infro"), p.text.str());
            EXPECT_EQ(Value(d), std::to_wstring(percent));
            percent += 10;
        }
        UpdateProgress shown;
        shown.text = L"正在下载 core.dll  37%";
        shown.percent = 37;
        Progress(d, UPDATE_SINK_PROGRESS, reinterpret_cast<intptr_t>(&shown));
        // Compared with a stored screenshot, with the status text and bar at 37.
        EXPECT_TRUE(LooksLike(*kit, d, "login_update_progress.png"));

        // 103, 107, 110 and codes outside 100 to 114 change nothing.
        for (int code : {103, 107, 110, 99, 115}) {
            // "x" is passed to the ignored codes, so the unchanged status proves they did not read
            // it as text.
            Progress(d, code, reinterpret_cast<intptr_t>(L"x"));
            EXPECT_EQ(Text(d, L"txt_login_infro"), shown.text.str()) << code;
        }
        EXPECT_TRUE(Shown(d, L"update_detection")) << "an accepted update keeps the page blocked";

        // Each failure: bar hidden, its text, the page usable, the failure box.
        const SStringW held = L"校验失败 core.dll";
        // VERIFY_ERROR and LAUNCH_FAILED take a pointer to an SStringW rather than to a plain wide
        // string, so both rows point at `held`.
        const struct {
            int code;
            intptr_t value;
            const wchar_t* text;
        } failures[] = {
            {UPDATE_SINK_ERROR, reinterpret_cast<intptr_t>(L"下载失败"), L"下载失败"},
            {UPDATE_SINK_FAILED, reinterpret_cast<intptr_t>(L"更新失败"), L"更新失败"},
            {UPDATE_SINK_UNZIP_ERROR, reinterpret_cast<intptr_t>(L"解压失败"), L"解压失败"},
            {UPDATE_SINK_VERIFY_ERROR, reinterpret_cast<intptr_t>(&held), L"校验失败 core.dll"},
            {UPDATE_SINK_LAUNCH_FAILED, reinterpret_cast<intptr_t>(&held), L"校验失败 core.dll"},
        };
        for (const auto& f : failures) {
            SCOPED_TRACE(f.code);
            // Each row blocks the page and restarts the bar anew, so the failure's hiding of both
            // is observed for that code alone.
            Block(d);
            Progress(d, UPDATE_SINK_START, 0);
            int page = -1;
            // The failure box is answered with Cancel, and page 2 is the failure box of the back
            // box.
            AnswerNextBackBox(IDCANCEL, &page);
            Progress(d, f.code, f.value);
            EXPECT_EQ(page, 2);
            EXPECT_FALSE(Shown(d, L"autodown_process"));
            EXPECT_FALSE(Shown(d, L"update_detection"));
            EXPECT_EQ(Text(d, L"txt_login_infro"), f.text);
        }
    });
}

TEST_F(LoginUpdate, ResultOfTheLastInstallation) {
    AutoOff();
    RunLogin([&](TestLoginDlg& d) {
        Block(d);
        // Only 1 and 2 act: 2 shows the text and unblocks, while 1 also opens the failure box.
        d.OnUpdateInstallResult(3, reinterpret_cast<intptr_t>(L"x"));
        EXPECT_TRUE(Shown(d, L"update_detection")) << "other values change nothing";
        d.OnUpdateInstallResult(2, reinterpret_cast<intptr_t>(L"自动更新完成"));
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新完成");
        EXPECT_FALSE(Shown(d, L"update_detection"));
        Block(d);
        int page = -1;
        AnswerNextBackBox(IDCANCEL, &page);
        d.OnUpdateInstallResult(1, reinterpret_cast<intptr_t>(L"自动更新安装失败"));
        EXPECT_EQ(page, 2);
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"自动更新安装失败");
        EXPECT_FALSE(Shown(d, L"update_detection"));
    });
}

// The update host offers an update to the dialog of a start without automatic log-in.
class LoginUpdateHost : public LoginRoadTest {
protected:
    void SetUp() override {
        LoginRoadTest::SetUp();
        // Exits are recorded instead of ending the test process. The hook may run on a worker,
        // hence the lock.
        plat::SetExitHookForTest([this](int code) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_exitCodes.push_back(code);
        });
        // A stand-in mover: notes how many arguments follow its name (the command line
        // "updater" is the whole vector, so none).
        WriteProgramFile("update.exe", testsupport::CountingMover());
        // Made executable so the updater can start it.
        std::filesystem::permissions(ProgramFile("update.exe"), std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        LoginRoadTest::TearDown();
        // Cleared only after the base teardown, so an exit during that teardown is still recorded.
        plat::SetExitHookForTest(nullptr);
    }
    std::vector<int> ExitCodes() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_exitCodes;
    }
    // Collapses runs of the same code but keeps repeats that are not adjacent. For example, START,
    // PROGRESS, PROGRESS, OPENED, PROGRESS gives START, PROGRESS, OPENED, PROGRESS.
    static std::vector<int> Codes(const std::vector<TestLoginDlg::Shown>& shown) {
        std::vector<int> codes;
        for (const auto& s : shown) {
            if (codes.empty() || codes.back() != s.code)
                codes.push_back(s.code);
        }
        return codes;
    }

    testsupport::UpdateHostFixture update;
    std::mutex m_lock;
    std::vector<int> m_exitCodes;
};

// Question, accept, every stage of the download in the status line and the bar, then the
// mover started and the process ended with 0; nothing was logged in.
TEST_F(LoginUpdateHost, AcceptedUpdateShowsEachStageAndHandsOverToTheMover) {
    WriteProgramFile("data.txt", "old data");
    // Two files, so OPENED and PROGRESS appear twice in the expected codes.
    update.Publish({{"data.txt", "new data"}, {"bin/core.dll", "new core"}});
    int page = -1;
    // Arranged before the dialog starts, because the question comes from the start's own check.
    AnswerNextBackBox(IDOK, &page);
    std::vector<TestLoginDlg::Shown> shown;
    RunLogin([&](TestLoginDlg& d) {
        // Waits up to 30000 ms for the process to end through the hook, which follows the handover
        // to the mover.
        ASSERT_TRUE(PumpUntil([&] { return !ExitCodes().empty(); }, 30000));
        EXPECT_EQ(page, 1) << "the question is the update page of the back box";
        shown = d.Progress();
        EXPECT_TRUE(Shown(d, L"autodown_process"));
        EXPECT_EQ(driver->GetAttr(d, L"autodown_process", L"value").str(), L"100");
        EXPECT_EQ(Text(d, L"txt_login_infro"), L"更新完成");
        EXPECT_TRUE(Shown(d, L"update_detection")) << "the page stays blocked";
    });
    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    // One OPENED and PROGRESS pair for each published file, then a single verify and done.
    EXPECT_EQ(Codes(shown),
              (std::vector<int>{UPDATE_SINK_START, UPDATE_SINK_OPENED, UPDATE_SINK_PROGRESS,
                                UPDATE_SINK_OPENED, UPDATE_SINK_PROGRESS, UPDATE_SINK_VERIFY,
                                UPDATE_SINK_DONE}));
    std::vector<std::wstring> texts;
    for (const auto& s : shown)
        texts.push_back(s.status);
    EXPECT_EQ(texts.front(), L"");
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"状态: 正在查询 2/2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"状态: 正在更新 2/2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"正在校验文件中"), texts.end());
    EXPECT_EQ(texts.back(), L"更新完成");

    // "0\n" is the mover's count of arguments after its name.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadProgramFile("mover.ran") == "0\n"; }));
    // Downloads land under autoTemp. The program's own files are left for the mover to replace.
    EXPECT_EQ(ReadProgramFile("autoTemp/bin/core.dll"), "new core");
    EXPECT_EQ(ReadProgramFile("data.txt"), "old data") << "the mover moves it";
    // An accepted update ends the process before any log-in request.
    EXPECT_TRUE(dev->Log().To(devserver::kPathLogin).empty());
}

// A download that fails: the bar goes, the error stays in the status line, the page becomes
// usable and the failure box is shown; no mover runs.
TEST_F(LoginUpdateHost, FailedDownloadUnblocksThePageWithTheFailureBox) {
    update.Publish({{"data.txt", "new data"}});
    devserver::UpdateFault missing;
    missing.status = 404;
    // The only published file answers 404, so the download fails at its first file.
    update.host().SetFault("/files/data.txt", missing);
    int question = -1;
    int failure = -1;
    AnswerNextBackBox(IDOK, &question);
    RunLogin([&](TestLoginDlg& d) {
        // Set inside the run, after the question's answer is arranged, so this answer goes to the
        // next box, which is the failure box.
        AnswerNextBackBox(IDCANCEL, &failure);
        ASSERT_TRUE(PumpUntil([&] { return failure != -1; }, 30000));
        // Lets the view changes posted with the failure box take effect before they are checked.
        driver->PumpIdle();
        EXPECT_FALSE(Shown(d, L"autodown_process"));
        EXPECT_FALSE(Shown(d, L"update_detection"));
        const std::wstring status = Text(d, L"txt_login_infro");
        // rfind at position 0 tests that the status starts with the code 116. The rest is printed
        // on failure.
        EXPECT_EQ(status.rfind(L"错误码:116  ", 0), 0u) << plat::WideToUtf8(status);
        EXPECT_EQ(Codes(d.Progress()), (std::vector<int>{UPDATE_SINK_START, UPDATE_SINK_FAILED}));
    });
    EXPECT_EQ(failure, 2);
    EXPECT_TRUE(ExitCodes().empty());
    // No file of the mover's exists, so it never started.
    EXPECT_FALSE(ProgramFileExists("mover.ran"));
}

}  // namespace
}  // namespace logintest
