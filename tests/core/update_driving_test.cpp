// Update driving: the check at start with its view codes and reports, and the road from the
// check through the download to the hand-over to the mover, against the update host over TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/update_check_codes.h"
#include "platform/fs.h"
#include "platform/logger.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/core_harness.h"
#include "support/real_time.h"
#include "support/stand_in_mover.h"
#include "support/update_host_fixture.h"
#include "update/update_records.h"

namespace {

using SOUI::SStringW;
using testsupport::kOnUpdateCheckState;
using testsupport::kOnUpdateProgress;

// A mover that notes how many arguments it got after its name.
using testsupport::CountingMover;

// A checker with a scripted outcome.
struct ScriptedCheck {
    int result = 1;
    int need = 0;
    int status = 0;
};

class UpdateDriving : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        plat::SetExitHookForTest([this](int code) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_exitCodes.push_back(code);
        });
        loginView.SetHandler(kOnUpdateProgress, [this](intptr_t code, intptr_t value) {
            if (code == UPDATE_SINK_LAUNCH_FAILED) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_launchText = reinterpret_cast<const SOUI::SStringW*>(value)->c_str();
            }
            if (code == UPDATE_SINK_ERROR) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_errorText = reinterpret_cast<const wchar_t*>(value);
            }
            return 0;
        });
    }
    void TearDown() override {
        DestroyCore();
        CAutoUpdate::SetMaker(nullptr);
        plat::SetExitHookForTest(nullptr);
        CoreTest::TearDown();
    }

    void InstallMover() {
        WriteProgramFile("update.exe", CountingMover());
        std::filesystem::permissions(ProgramFile("update.exe"), std::filesystem::perms::owner_all);
    }
    void UseCheck(ScriptedCheck script) {
        CAutoUpdate::SetMaker([script] {
            struct Fake : CAutoUpdate {
                explicit Fake(ScriptedCheck s) : script(s) {}
                int Check() override {
                    m_bNeedUpdate = script.need;
                    m_nStatus = script.status;
                    m_strError = L"列表";
                    return script.result;
                }
                ScriptedCheck script;
            };
            return std::make_unique<Fake>(script);
        });
    }
    // The dialog's part: answers the question and starts the download on code 1.
    void AnswerUpdate(int accept) {
        loginView.SetHandler(kOnUpdateCheckState, [accept](intptr_t code, intptr_t) {
            if (code == UPDATE_CHECK_ASK)
                return accept;
            if (code == UPDATE_CHECK_RUN)
                CClientFacade::GetInstance()->StartUpdateThread();
            return 0;
        });
    }
    void RunCheck() {
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().CheckUpdate();
        const plat::ThreadHandle check = Core().GetUpdateCheckThread();
        ASSERT_TRUE(check);
        ASSERT_TRUE(check.Wait(plat::kInfinite));
    }
    std::vector<devserver::ErrorReport> Reports() { return dev->State().ErrorReports(); }
    std::vector<int> ExitCodes() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_exitCodes;
    }
    std::wstring LaunchText() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_launchText;
    }

    std::wstring ErrorText() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_errorText;
    }

    std::mutex m_lock;
    std::vector<int> m_exitCodes;
    std::wstring m_launchText;
    std::wstring m_errorText;
};

TEST_F(UpdateDriving, MissingMoverIsReportedAndStartsNoCheck) {
    std::wstring text;
    loginView.SetHandler(kOnUpdateCheckState, [&text](intptr_t, intptr_t value) {
        text = reinterpret_cast<const wchar_t*>(value);
        return 0;
    });
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    plat::LogCapture log;
    Core().CheckUpdate();
    EXPECT_EQ(loginView.Codes(kOnUpdateCheckState), std::vector<intptr_t>{UPDATE_CHECK_MISSING});
    EXPECT_EQ(text, L"文件缺失，请到官网重新下载,错误码:122");
    EXPECT_FALSE(Core().GetUpdateCheckThread()) << "a log-in does not wait";
    EXPECT_TRUE(log.Contains(L"自动更新文件 update.exe丢失"));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 122);
    EXPECT_EQ(reports[0].errorMsg, "自动更新的文件丢失，查找不到");
}

TEST_F(UpdateDriving, CheckOutcomes) {
    struct Case {
        ScriptedCheck script;
        int accept;
        std::vector<intptr_t> codes;
        const wchar_t* logLine;
    };
    const Case cases[] = {
        {{1, 1, 0}, 1, {UPDATE_CHECK_BEGIN, UPDATE_CHECK_ASK, UPDATE_CHECK_RUN}, L"需要自动更新 "},
        {{1, 1, 0}, 0, {UPDATE_CHECK_BEGIN, UPDATE_CHECK_ASK, UPDATE_CHECK_NONE}, L"无需自动更新 "},
        {{1, 0, 0}, 1, {UPDATE_CHECK_BEGIN, UPDATE_CHECK_NONE}, L"无需自动更新 "},
        {{0, 0, 113}, 1, {UPDATE_CHECK_BEGIN, UPDATE_CHECK_ERROR}, L"自动更新检测失败  列表  113"},
        {{0, 0, 115}, 1, {UPDATE_CHECK_BEGIN, UPDATE_CHECK_ERROR}, L"自动更新检测失败  列表  115"},
    };
    InstallMover();
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.logLine));
        DestroyCore();
        loginView.Clear();
        dev->State().ClearErrorReports();
        UseCheck(c.script);
        loginView.SetHandler(kOnUpdateCheckState, [&c](intptr_t code, intptr_t) {
            return code == UPDATE_CHECK_ASK ? c.accept : 0;
        });
        plat::LogCapture log;
        RunCheck();
        EXPECT_EQ(loginView.Codes(kOnUpdateCheckState), c.codes);
        EXPECT_TRUE(log.Contains(c.logLine));
        const auto reports = Reports();
        if (c.script.result) {
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_EQ(loginView.CallsOf(kOnUpdateCheckState)[1].value, c.script.status);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].errorCode, c.script.status);
            EXPECT_EQ(plat::Utf8ToWide(reports[0].errorMsg), c.logLine);
        }
    }
}

// A mover left in the update folder without being verified in this run is not put in place;
// the installed one is started with the single argument "updater" and the process ends with 0.
TEST_F(UpdateDriving, RunUpdaterStartsTheInstalledMover) {
    InstallMover();
    std::filesystem::create_directories(ProgramFile("autoTemp"));
    WriteProgramFile("autoTemp/update.exe", "not verified");
    plat::LogCapture log;
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    CClientFacade::GetInstance()->RunUpdater();

    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    EXPECT_EQ(ReadProgramFile("update.exe"), CountingMover());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ProgramFileExists("mover.ran"); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadProgramFile("mover.ran") == "0\n"; }));
    EXPECT_TRUE(log.Contains(L"准备启动移动程序"));
    EXPECT_TRUE(log.Contains(L"自动更新完毕，启动移动程序"));
    EXPECT_TRUE(LaunchText().empty());
}

// The mover starts the client again, so the hand-over gives the single-instance name up before
// the mover starts; a mover that does not start leaves this client running, which owns the name
// again.
TEST_F(UpdateDriving, TheMoverFindsTheSingleInstanceNameFree) {
    const std::wstring name = L"BrimlaHandOverName";
    const std::string lock = ProgramFile("state") + "/locks/BrimlaHandOverName.lock";
    WriteProgramFile("update.exe", testsupport::NameProbeMover(name, lock));
    std::filesystem::permissions(ProgramFile("update.exe"), std::filesystem::perms::owner_all);
    ASSERT_EQ(plat::SingleInstance(name), 0u);
    Core().SetSingleInstanceName(name);
    Core().RegisterView(ViewSlot::kLogin, &loginView);

    CClientFacade::GetInstance()->RunUpdater();
    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ProgramFileExists("mover.ran"); }));
    EXPECT_EQ(ReadProgramFile("mover.ran"), "free\n");

    // This run goes on (the exit is only recorded): it owns the name, and its mover is gone.
    ASSERT_EQ(plat::SingleInstance(name), 0u);
    // Once the mover has ended: Windows keeps the file of a running program.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::error_code error;
        std::filesystem::remove(ProgramFile("update.exe"), error);
        return !error;
    }));
    CClientFacade::GetInstance()->RunUpdater();
    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    EXPECT_EQ(LaunchText(), L"启动自动更新程序失败，请联系客服或者重新安装(2)");
    EXPECT_EQ(plat::SingleInstance(name), plat::kErrorAlreadyExists) << "owned again";
    plat::ReleaseSingleInstance(name);
}

// A mover that only the second way starts is a hand-over all the same: the failure of the
// first way is shown, then the process ends and keeps no single-instance name, so no client
// stays beside the one the mover starts.
TEST_F(UpdateDriving, AMoverStartedOnTheSecondTryEndsTheRun) {
    const std::wstring name = L"BrimlaSecondTryName";
    const testsupport::UnstartableMover broken = testsupport::BrokenMover();
    WriteProgramFile("update.exe", broken.bytes);
    std::filesystem::permissions(ProgramFile("update.exe"), std::filesystem::perms::owner_all);
    // The first start fails on the broken file; the mover is whole by the second.
    loginView.SetHandler(kOnUpdateProgress, [this](intptr_t code, intptr_t value) {
        if (code == UPDATE_SINK_LAUNCH_FAILED) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_launchText = reinterpret_cast<const SOUI::SStringW*>(value)->c_str();
            }
            InstallMover();
        }
        return 0;
    });
    ASSERT_EQ(plat::SingleInstance(name), 0u);
    Core().SetSingleInstanceName(name);
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    plat::LogCapture log;

    CClientFacade::GetInstance()->RunUpdater();
    EXPECT_EQ(LaunchText(), L"启动自动更新程序失败，请联系客服或者重新安装(" +
                                std::to_wstring(broken.error) + L")");
    EXPECT_EQ(ExitCodes(), std::vector<int>{0}) << "the run ends for the mover";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadProgramFile("mover.ran") == "0\n"; }));
    EXPECT_TRUE(log.Contains(L"启动自动更新程序失败，开启备用方案！"));
    EXPECT_TRUE(log.Contains(L"自动更新完毕，启动移动程序"));
    EXPECT_EQ(plat::SingleInstance(name), 0u) << "the name was left for the restarted client";
    plat::ReleaseSingleInstance(name);
}

// A download whose worker throws ends as a failed one: the login page it holds hears the
// error, and the failure is logged.
TEST_F(UpdateDriving, ADownloadWhoseWorkerThrowsEndsAsAFailedOne) {
    InstallMover();
    CAutoUpdate::SetMaker([] {
        struct Throwing : CAutoUpdate {
            int Check() override {
                m_bNeedUpdate = 1;
                return 1;
            }
            void DoUpdate(IView*) override { throw std::runtime_error("injected"); }
        };
        return std::make_unique<Throwing>();
    });
    AnswerUpdate(1);
    plat::LogCapture log;
    RunCheck();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !ErrorText().empty(); }));
    EXPECT_EQ(ErrorText(), L"错误码:10 更新失败");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return log.Contains(L"线程异常：injected"); }));
}

class UpdateRoad : public UpdateDriving {
protected:
    bool WaitForEnd() {
        return testsupport::WaitUntil([&] { return !ExitCodes().empty() || !LaunchText().empty(); },
                                      20000);
    }

    testsupport::UpdateHostFixture update;
};

// Check, question, download, verification, hand-over: the mover runs and the process ends.
TEST_F(UpdateRoad, AcceptedUpdateHandsOverToTheMover) {
    InstallMover();
    WriteProgramFile("data.txt", "old data");
    update.Publish({{"data.txt", "new data"}});
    AnswerUpdate(1);
    plat::LogCapture log;
    RunCheck();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(loginView.Codes(kOnUpdateCheckState),
              (std::vector<intptr_t>{UPDATE_CHECK_BEGIN, UPDATE_CHECK_ASK, UPDATE_CHECK_RUN}));
    const std::vector<intptr_t> progress = loginView.Codes(kOnUpdateProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), UPDATE_SINK_START);
    EXPECT_EQ(progress.back(), UPDATE_SINK_DONE);
    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadProgramFile("mover.ran") == "0\n"; }));
    EXPECT_EQ(ReadProgramFile("autoTemp/data.txt"), "new data");
    EXPECT_EQ(ReadProgramFile("data.txt"), "old data") << "the mover moves it";
    EXPECT_TRUE(log.Contains(L"自动更新完毕，启动移动程序"));
}

// A mover that came with the update and was verified replaces the installed one and is the one
// started (it keeps the installed program's permissions, so it can run).
TEST_F(UpdateRoad, VerifiedMoverIsPutInPlaceAndStarted) {
    InstallMover();
    const std::string newMover = testsupport::MarkingMover("new", "new.ran");
    update.Publish({{"update.exe", newMover}});
    AnswerUpdate(1);
    RunCheck();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(ReadProgramFile("update.exe"), newMover);
    EXPECT_EQ(ExitCodes(), std::vector<int>{0});
    EXPECT_TRUE(LaunchText().empty());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadProgramFile("new.ran") == "new\n"; }));
    EXPECT_FALSE(ProgramFileExists("mover.ran")) << "the old mover is not started";
}

// A verified mover that cannot replace the installed one (held open by another program) ends
// the update with the file error: shown, logged and reported as 117; the installed mover is
// not started, so nothing restarts the client as if the update had been applied.
TEST_F(UpdateRoad, AMoverThatCannotBePutInPlaceEndsTheUpdate) {
    InstallMover();
    update.Publish({{"update.exe", testsupport::MarkingMover("new", "new.ran")}});
    plat::fs::File held;
    ASSERT_EQ(
        plat::fs::OpenShared(ProgramFile("update.exe"), plat::fs::OpenMode::kRead, true, &held),
        0u);
    AnswerUpdate(1);
    plat::LogCapture log;
    RunCheck();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !ErrorText().empty(); }, 20000));

    const std::wstring text = ErrorText();
    const std::wstring head = L"错误码: 117 请检查文件是否被占用（";
    const std::wstring tail = L"update.exe）(32)";
    EXPECT_EQ(text.rfind(head, 0), 0u) << plat::WideToUtf8(text);
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << plat::WideToUtf8(text);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Contains(text.c_str()); }));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (const auto& report : Reports()) {
            if (report.errorCode == REPORT_UPDATE_FILE && plat::Utf8ToWide(report.errorMsg) == text)
                return true;
        }
        return false;
    }));
    held.Close();

    EXPECT_TRUE(ExitCodes().empty());
    EXPECT_TRUE(LaunchText().empty());
    EXPECT_FALSE(log.Contains(L"准备启动移动程序"));
    EXPECT_EQ(ReadProgramFile("update.exe"), CountingMover());
    EXPECT_FALSE(ProgramFileExists("mover.ran"));
    EXPECT_FALSE(ProgramFileExists("new.ran"));
}

// The client quits while an update file trickles in: the exit does not wait for it.
TEST_F(UpdateRoad, QuitEndsARunningDownloadAtOnce) {
    InstallMover();
    update.Publish({{"data.txt", std::string(10, 'd')}});
    // One byte a second: the whole file would take ten seconds.
    update.host().SetFault("/files/data.txt",
                           devserver::UpdateFault::Trickle(testsupport::RealMs(1000)));
    AnswerUpdate(1);
    RunCheck();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const auto codes = loginView.Codes(kOnUpdateProgress);
            return std::find(codes.begin(), codes.end(), UPDATE_SINK_OPENED) != codes.end();
        },
        20000));
    const auto from = std::chrono::steady_clock::now();
    DestroyCore();
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(3));
    EXPECT_TRUE(ExitCodes().empty()) << "no hand-over";
    EXPECT_FALSE(ProgramFileExists("autoTemp/data.txt")) << "nothing half-written stays";
}

// The time the log-in says it waited for the check (scaled milliseconds); -1 when it did not.
int LoggedCheckWait(const plat::LogCapture& log) {
    const std::wstring head = L"要等待自动更新完成时间：";
    for (const plat::LogRecord& record : log.Records()) {
        if (record.text.rfind(head, 0) == 0)
            return std::stoi(record.text.substr(head.size()));
    }
    return -1;
}

// The update host stalls: the log-in waits about 20 s for the check, then goes on and the
// login page becomes usable; what the check brings later (an update from the fallback host,
// or a failure) is only logged: the window hears neither the question nor an error, nothing
// is fetched, and no failed check is reported.
TEST_F(UpdateRoad, TheLogInGoesOnWithoutAStalledCheck) {
    InstallMover();
    WriteIpDatabase();
    WriteProgramFile("data.txt", "old data");
    update.Publish({{"data.txt", "new data"}});
    // The update host answers long after the list's own bound (6 s of real time at the
    // test's scale, the log-in's wait 2 s): the fallback host brings the check's result.
    devserver::UpdateFault stalled;
    stalled.delayMs = 1000000;
    stalled.site = devserver::kSiteUpdate;
    update.host().SetFault(devserver::kUpdateListPath, stalled);
    const struct {
        const char* name;
        bool fallbackRefuses;
        const wchar_t* lateResult;
    } cases[] = {
        {"the fallback offers an update", false, L"检测1 需要更新1"},
        {"the fallback refuses", true, L"检测0 需要更新0 状态113"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        update.host().SetRefusing(devserver::kSiteUpdateFallback, c.fallbackRefuses);
        const size_t listed = update.host().Log().To(devserver::kUpdateListPath).size();
        AnswerUpdate(1);
        loginView.Clear();
        dev->State().ClearErrorReports();
        plat::LogCapture log;

        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().CheckUpdate();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return update.host().Log().To(devserver::kUpdateListPath).size() > listed; },
            20000));
        Core().Login(Account(L"demo", L"demo1234"));
        ASSERT_TRUE(loginView.WaitForCall(testsupport::kOnLoginResult, LOGIN_RESULT_OK, 20000));
        EXPECT_TRUE(log.Contains(L"自动更新检测超过20000毫秒未完成，登录继续"));
        // On the program's own clock: its whole wait, and not the list's bound (60000) that the
        // check takes before the fallback host answers.
        const int waited = LoggedCheckWait(log);
        EXPECT_GE(waited, 20000);
        EXPECT_LT(waited, 60000) << "the log-in waited for the check";
        RecordProperty("login_wait_ms", waited);

        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Contains(c.lateResult); }, 30000));
        EXPECT_EQ(loginView.Codes(kOnUpdateCheckState),
                  (std::vector<intptr_t>{UPDATE_CHECK_BEGIN, UPDATE_CHECK_NONE}));
        EXPECT_TRUE(loginView.Codes(kOnUpdateProgress).empty());
        EXPECT_FALSE(ProgramFileExists("autoTemp/data.txt"));
        for (const auto& report : Reports())
            EXPECT_NE(report.errorCode, 113) << report.errorMsg;
        DestroyCore();
    }
}

// A verified mover that cannot be started: the view hears 114 with the system error and the
// program goes on.
TEST_F(UpdateRoad, AFailedMoverStartIsShown) {
    InstallMover();
    const testsupport::UnstartableMover broken = testsupport::BrokenMover();
    const std::string newMover = broken.bytes;
    update.Publish({{"update.exe", newMover}});
    AnswerUpdate(1);
    plat::LogCapture log;
    RunCheck();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(ReadProgramFile("update.exe"), newMover);
    EXPECT_TRUE(ExitCodes().empty());
    EXPECT_EQ(LaunchText(), L"启动自动更新程序失败，请联系客服或者重新安装(" +
                                std::to_wstring(broken.error) + L")");
    // The view hears 114 first; the log line follows on the worker.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return log.Contains(L"启动自动更新程序失败，开启备用方案！"); }));
}

}  // namespace
