// The start of a run: the command line, the log folder's clean-up and the start sequence.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/masked_logger.h"
#include "common/md5.h"
#include "core/log_cleanup.h"
#include "core/start_work_gate.h"
#include "core/update_check_codes.h"
#include "core/url_encode.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/core_harness.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_recovery.h"

namespace {

using SOUI::SStringW;

// The program a start starts again: this test binary, copied into a program folder that holds
// "record-restart". Started from there it writes its command line to "restarted.txt" beside
// itself and ends, before any test runs.
const bool g_restartedRole = [] {
    const std::wstring dir = plat::fs::ExeDir();
    if (dir.empty() || !plat::fs::Exists(dir + L"record-restart", false))
        return false;
    plat::fs::WriteAll(dir + L"restarted.txt", plat::WideToUtf8(plat::CommandLine()));
    std::_Exit(0);
}();

std::wstring Md5W(const std::string& bytes) {
    return plat::Utf8ToWide(MD5(bytes).toString());
}

constexpr wchar_t kCannotUndoText[] = L"上次自动更新中断，程序文件无法还原，请到官网下载重新安装";
using testsupport::kOnAccountsLoaded;
using testsupport::kOnLoginResult;
using testsupport::kOnUpdateCheckState;
using testsupport::kOnUpdateInstallResult;

class Startup : public testsupport::CoreTest {
protected:
    void TearDown() override {
        g_logger->Close();
        CAutoUpdate::SetMaker(nullptr);
        CoreTest::TearDown();
    }

    void WriteUserIni(const std::string& text) { WriteProgramFile("user.ini", text); }
    // A file under the program folder, its folders made.
    void Put(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(ProgramFile(name)).parent_path());
        WriteProgramFile(name, bytes);
    }

    // An installed mover and an update check that finds nothing newer.
    void UseACheckThatFindsNothing() {
        CAutoUpdate::SetMaker([] {
            struct Nothing : CAutoUpdate {
                int Check() override { return 1; }
            };
            return std::make_unique<Nothing>();
        });
        WriteProgramFile("update.exe", "mover");
    }

    // An update check that counts its runs and finds nothing newer, and an installed mover.
    void CountChecks(std::atomic<int>* checks) {
        CAutoUpdate::SetMaker([checks] {
            struct Counting : CAutoUpdate {
                explicit Counting(std::atomic<int>* n) : runs(n) {}
                int Check() override {
                    ++*runs;
                    return 1;
                }
                std::atomic<int>* runs;
            };
            return std::make_unique<Counting>(checks);
        });
        WriteProgramFile("update.exe", "mover");
    }

    // A start of a new controller with the command line, its login view recorded afresh.
    void StartAgain(const wchar_t* commandLine) {
        DestroyCore();
        loginView.Clear();
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().ParseCommandLine(commandLine);
        Core().Start();
    }

    std::vector<int> ReportCodes() {
        std::vector<int> codes;
        for (const devserver::ErrorReport& r : dev->State().ErrorReports())
            codes.push_back(r.errorCode);
        return codes;
    }
};

TEST_F(Startup, CommandLineTable) {
    struct Case {
        const wchar_t* line;
        int restarted;
        int moveResult;
    };
    const Case cases[] = {
        {L"change", 1, 0},
        {L"/opt/brimla/brimla change", 0, 0},  // the whole text must be "change"
        {L"Change", 0, 0},
        {L"moveok~", 0, 2},
        {L"x moveok~ y", 0, 2},
        {L"movefail~ ", 0, 1},
        {L"brimla movefail~ movefail~ moveok~", 0, 2},  // success wins
        {L"movefail~", 0, 0},                           // without its blank: nothing
        {L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.line));
        Core().m_bRestarted = 7;
        Core().m_nUpdateMoveResult = 0;
        Core().ParseCommandLine(c.line);
        EXPECT_EQ(Core().m_bRestarted, c.restarted);
        EXPECT_EQ(Core().m_nUpdateMoveResult, c.moveResult);
    }
    // Only the failed move is reported, with the whole command line.
    std::vector<devserver::ErrorReport> reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 128);
    EXPECT_EQ(reports[0].errorMsg, "movefail~ ");
}

TEST_F(Startup, UrlEncodeKeepsLettersAndDigits) {
    EXPECT_EQ(UrlEncode(L"Ab9 z"), SStringW(L"Ab9%20z"));
    EXPECT_EQ(UrlEncode(L"a&b=c/"), SStringW(L"a%26b%3dc%2f"));
    // "中" is D6 D0 in code page 936.
    EXPECT_EQ(UrlEncode(L"中"), SStringW(L"%d6%d0"));
}

// The dated logs of five days and the dumps stay; everything else in the folder goes.
TEST_F(Startup, LogCleanUpKeepsFiveDaysAndDumps) {
    namespace fsys = std::filesystem;
    const fsys::path log = m_dir.path() / "log";
    fsys::create_directories(log / "sub");
    const std::time_t now = std::time(nullptr);
    const std::vector<std::wstring> kept = KeptLogNames(now);
    ASSERT_EQ(kept.size(), 5u);
    std::vector<std::string> stay = {"v1-20200101-010101-1-1.dmp", "a.dmp.pending", ".hidden",
                                     "sub/inner.log"};
    for (const std::wstring& name : kept)
        stay.push_back(plat::WideToUtf8(name));
    const std::vector<std::string> go = {plat::WideToUtf8(KeptLogNames(now - 5 * 24 * 3600)[0]),
                                         "log.log", "other.txt", "LOG-" + stay[4].substr(4)};
    for (const std::string& name : stay)
        Put("log/" + name, "x");
    for (const std::string& name : go)
        Put("log/" + name, "x");

    EXPECT_EQ(CleanLogFolder(plat::Utf8ToWide(log.string() + "/"), now),
              static_cast<int>(go.size()));
    for (const std::string& name : stay)
        EXPECT_TRUE(fsys::exists(log / name)) << name;
    for (const std::string& name : go)
        EXPECT_FALSE(fsys::exists(log / name)) << name;
    EXPECT_TRUE(fsys::is_directory(log / "sub"));
}

// InitLogger opens the log in the program folder (not the current folder) and its clean-up
// never removes the file being written.
TEST_F(Startup, InitLoggerKeepsTheCurrentLog) {
    Put("log/old.txt", "x");
    EXPECT_EQ(Core().InitLogger(), 1);
    g_logger->Info(L"程序开启");
    const std::string current = g_logger->CurrentFile();
    ASSERT_FALSE(current.empty());
    const std::string folder = std::filesystem::path(m_dir.file("log")).generic_string();
    EXPECT_EQ(std::filesystem::path(current).generic_string().rfind(folder, 0), 0u) << current;
    EXPECT_FALSE(ProgramFileExists("log/old.txt"));

    Core().CleanLogs();
    EXPECT_TRUE(std::filesystem::exists(current));
    g_logger->Info(L"再写一行");
    std::string bytes;
    plat::fs::ReadAll(plat::fs::Path::FromNative(current), &bytes);
    EXPECT_NE(bytes.find("再写一行"), std::string::npos);
}

TEST_F(Startup, DebugLogFromUserIni) {
    WriteUserIni("[INFOR]\nxm=1\n");
    Core().InitLogger();
    EXPECT_TRUE(g_logger->Enabled(plat::LogLevel::kTrace));
    WriteUserIni("[INFOR]\nxm=0\n");
    Core().InitLogger();
    EXPECT_FALSE(g_logger->Enabled(plat::LogLevel::kTrace));
}

// A restart, or "auto" = "no": the dialog hears that no check runs; no accounts, no log-in;
// the rest of the start still runs.
TEST_F(Startup, RestartAndAutoOffSkipTheUpdateAndTheAccounts) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        DestroyCore();
        loginView.Clear();
        WriteUserIni(variant == 0 ? "" : "[INFOR]\nauto=no\n");
        Put("autoTemp/left.bin", "x");
        Core().GetUserSession()->RememberAccount(Account(L"demo", L"demo1234", 1, 1));
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().ParseCommandLine(variant == 0 ? L"change" : L"");
        Core().Start();

        EXPECT_EQ(loginView.Codes(kOnUpdateCheckState), std::vector<intptr_t>{UPDATE_CHECK_NONE});
        EXPECT_TRUE(loginView.CallsOf(kOnAccountsLoaded).empty());
        EXPECT_FALSE(Core().IsLoginRunning());
        EXPECT_EQ(Core().m_bUpdateCheckStarted, 0);
        EXPECT_TRUE(ProgramFileExists("autoTemp/left.bin"));
    }
}

// A normal start: the leftover update folder goes, the check runs, the first saved account is
// handed over, and the log-in is left to the dialog.
TEST_F(Startup, NormalStartRunsTheCheckAndHandsOverTheAccounts) {
    UseACheckThatFindsNothing();
    Put("autoTemp/update.exe", "left over");
    Core().GetUserSession()->RememberAccount(Account(L"other", L"pw", 1, 0));
    Core().GetUserSession()->RememberAccount(Account(L"demo", L"demo1234", 1, 1));
    std::wstring handedName;
    loginView.SetHandler(kOnAccountsLoaded, [&](intptr_t code, intptr_t value) {
        handedName = reinterpret_cast<const AccountInfo*>(code)->name.str();
        EXPECT_EQ(value, 0);
        return 0;
    });
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().ParseCommandLine(L"brimla");
    Core().Start();

    EXPECT_EQ(handedName, L"demo");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("autoTemp")));
    EXPECT_EQ(Core().m_bUpdateCheckStarted, 1);
    ASSERT_TRUE(loginView.WaitForCall(kOnUpdateCheckState, UPDATE_CHECK_NONE));
    EXPECT_EQ(loginView.Codes(kOnUpdateCheckState),
              (std::vector<intptr_t>{UPDATE_CHECK_BEGIN, UPDATE_CHECK_NONE}));
    EXPECT_FALSE(Core().IsLoginRunning());
    EXPECT_EQ(ReadProgramFile("update.exe"), "mover");
}

// The gate holds its waiters until it is released or their limit of real time passes; a
// gate not held, or released before, lets them through at once.
TEST(StartWorkGate, HoldsUntilReleasedOrTheLimit) {
    using std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    auto waited = [](const CStartWorkGate& gate, milliseconds limit) {
        const Clock::time_point from = Clock::now();
        gate.Await(limit);
        return Clock::now() - from;
    };
    CStartWorkGate gate;
    EXPECT_LT(waited(gate, milliseconds(60000)), milliseconds(5000));
    gate.Hold();
    EXPECT_GE(waited(gate, milliseconds(50)), milliseconds(50));
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(milliseconds(50));
        gate.Release();
    });
    EXPECT_LT(waited(gate, milliseconds(60000)), milliseconds(30000));
    releaser.join();
    EXPECT_LT(waited(gate, milliseconds(60000)), milliseconds(5000));
}

// Start work held for the first window: the update check does not begin until the window
// releases it; a teardown releases it too.
TEST_F(Startup, HeldStartWorkWaitsForTheRelease) {
    UseACheckThatFindsNothing();
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().ParseCommandLine(L"brimla");
    Core().HoldStartWork();
    Core().Start();
    EXPECT_EQ(Core().m_bUpdateCheckStarted, 1);
    // Held for two seconds of real time: nothing in the first few hundred milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(loginView.Codes(kOnUpdateCheckState), std::vector<intptr_t>{});
    Core().ReleaseStartWork();
    ASSERT_TRUE(loginView.WaitForCall(kOnUpdateCheckState, UPDATE_CHECK_NONE));
    EXPECT_EQ(loginView.Codes(kOnUpdateCheckState),
              (std::vector<intptr_t>{UPDATE_CHECK_BEGIN, UPDATE_CHECK_NONE}));

    // Held again and never released: the teardown lets the held worker go at once, without
    // the limit (the teardown itself also waits for the start's other workers).
    using Clock = std::chrono::steady_clock;
    Core().HoldStartWork();
    std::atomic<Clock::rep> passed{0};
    ASSERT_TRUE(Core().StartWorker([this, &passed] {
        Core().AwaitStartWork();
        passed = Clock::now().time_since_epoch().count();
        return plat::DWORD{0};
    }));
    const Clock::time_point from = Clock::now();
    Core().Shutdown();
    ASSERT_NE(passed.load(), 0);
    EXPECT_LT(Clock::time_point(Clock::duration(passed.load())) - from,
              std::chrono::milliseconds(1500));
}

// After the mover: the result to the dialog, the update folder gone (its unverified mover with
// it) and the first account logged in when it is marked for it.
TEST_F(Startup, AfterTheMoverTheResultAndTheAutomaticLogIn) {
    struct Case {
        const wchar_t* line;
        int code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"moveok~", 2, L"自动更新完成"},
        {L"movefail~ ", 1, L"自动更新安装失败，建议重启电脑或者重新安装或到官网获取最新版本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.line));
        DestroyCore();
        loginView.Clear();
        WriteProgramFile("update.exe", "installed mover");
        Put("autoTemp/update.exe", "unverified");
        Core().GetUserSession()->RememberAccount(Account(L"demo", L"demo1234", 1, 1));
        std::wstring text;
        loginView.SetHandler(kOnUpdateInstallResult, [&](intptr_t, intptr_t value) {
            text = reinterpret_cast<const wchar_t*>(value);
            return 0;
        });
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().ParseCommandLine(c.line);
        Core().Start();

        EXPECT_EQ(loginView.Codes(kOnUpdateInstallResult), std::vector<intptr_t>{c.code});
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(loginView.Codes(kOnUpdateCheckState).empty());
        EXPECT_EQ(ReadProgramFile("update.exe"), "installed mover");
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("autoTemp")));
        EXPECT_EQ(loginView.CallsOf(kOnAccountsLoaded).size(), 1u);
        ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
        Core().Shutdown();
    }
}

// A start that finds the journal of an update a cut left half moved rolls it back before it
// deletes the update folder (the originals wait in the kept folder): the program folder is the
// old one whole. While a mover works in the folder, the start leaves its files alone, and so it
// does while another account's object stands in the mover's name (it cannot be told from a
// mover at work).
TEST_F(Startup, AnInterruptedUpdateIsUndoneBeforeTheStartDeletesAnything) {
    std::vector<std::string> holders = {"no mover", "a mover at work"};
#ifndef _WIN32
    // The mover's name made first by another account (the simulation's names).
    holders.push_back("another account");
#endif
    for (const std::string& holder : holders) {
        SCOPED_TRACE(holder);
        const bool moverAtWork = holder != "no mover";
        DestroyCore();
        UseACheckThatFindsNothing();
        // The first move was done (its original kept aside), the second not yet.
        Put(".update-kept/data.txt", "old data");
        Put("data.txt", "new data");
        Put("autoTemp/extra.txt", "extra");
        Put("move.xml", "<update/>");
        MoveJournal journal;
        const std::wstring update = plat::Utf8ToWide(MD5(std::string("<update/>")).toString());
        journal.update = update;  // the digest of its move list
        journal.keptDir = L".update-kept";
        journal.moves = {{L"autoTemp\\data.txt", L"data.txt", L".update-kept\\data.txt",
                          plat::Utf8ToWide(MD5(std::string("new data")).toString())},
                         {L"autoTemp\\extra.txt", L"extra.txt", L"",
                          plat::Utf8ToWide(MD5(std::string("extra")).toString())}};
        Put(".update-journal", MoveJournalXml(journal));
        std::wstring lock;
        ASSERT_EQ(MoverLockName(plat::Utf8ToWide(m_dir.file("")), &lock), 0u);
        if (holder == "a mover at work") {
            ASSERT_EQ(plat::SingleInstance(lock), 0u);
        }
        plat::LogCapture log;
#ifndef _WIN32
        if (holder == "another account") {
            plat::sim::names::TakeFirst(lock, L"");
            Core().InitLogger();
        }
#endif
        Core().RegisterView(ViewSlot::kLogin, &loginView);
        Core().ParseCommandLine(L"brimla");
        Core().Start();

        if (moverAtWork) {
            plat::ReleaseSingleInstance(lock);
            EXPECT_EQ(holder == "another account",
                      log.Contains(lock + L" 已被其他账户抢先占用（所有者 未知）"));
            EXPECT_EQ(ReadProgramFile("data.txt"), "new data");
            EXPECT_EQ(ReadProgramFile(".update-kept/data.txt"), "old data");
            EXPECT_TRUE(ProgramFileExists(".update-journal"));
            EXPECT_EQ(ReadProgramFile("autoTemp/extra.txt"), "extra") << "left to the mover";
            std::filesystem::remove_all(m_dir.file(".update-kept"));
            std::filesystem::remove(m_dir.file(".update-journal"));
            continue;
        }
        EXPECT_EQ(ReadProgramFile("data.txt"), "old data");
        EXPECT_FALSE(ProgramFileExists("extra.txt"));
        EXPECT_FALSE(ProgramFileExists(".update-kept"));
        EXPECT_FALSE(ProgramFileExists(".update-journal"));
        EXPECT_FALSE(ProgramFileExists("move.xml"));
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("autoTemp")));
        EXPECT_TRUE(log.Contains(L"update " + update + L" rolled back"));
    }
}

#ifndef _WIN32
// A single-instance name another account made first (the simulation's names) reads as held,
// and the log says so once it opens.
TEST_F(Startup, ANameAnotherAccountMadeFirstIsLoggedOnceTheLogOpens) {
    const std::wstring name = L"BBE646FA-635C-469E-B42C-958DC49CBAA9-taken-first";
    const std::wstring owner = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    const std::wstring line = name + L" 已被其他账户抢先占用（所有者 " + owner + L"）";
    plat::SetForeignNameSink(nullptr);  // as at the program's start
    plat::LogCapture log;
    plat::sim::names::TakeFirst(name, owner);
    EXPECT_EQ(plat::SingleInstance(name), plat::kErrorAlreadyExists);
    EXPECT_FALSE(log.Contains(line));
    Core().InitLogger();
    EXPECT_TRUE(log.Contains(line));
}
#endif

// A journal the start cannot carry out (unreadable, or an original that cannot go back) stops
// the update until it can: nothing is checked or downloaded and the update folder stays. The
// user is told once per journal, in place of the mover's result, with the failed-update box;
// every start logs it. Once a start can carry it out, the update runs again.
TEST_F(Startup, AJournalThatCannotBeCarriedOutStopsTheUpdateAndIsToldOnce) {
    std::atomic<int> checks{0};
    CountChecks(&checks);
    Put("autoTemp/sub/data.txt", "new data");
    Put(".update-kept/sub/data.txt", "old data");
    MoveJournal stuck;
    stuck.update = Md5W("<update/>");
    stuck.keptDir = L".update-kept";
    stuck.moves = {{L"autoTemp\\sub\\data.txt", L"sub\\data.txt", L".update-kept\\sub\\data.txt",
                    Md5W("new data")}};
    const struct {
        const char* name;
        std::string journal;
        const wchar_t* firstLine;
    } cases[] = {
        // A file stands where the original's folder goes.
        {"an original that cannot go back", MoveJournalXml(stuck), L"brimla"},
        // The mover met the journal too, refused, and started the client with its failure.
        {"an unreadable journal", "<journal", L"movefail~ "},
    };
    std::wstring text;
    loginView.SetHandler(kOnUpdateInstallResult, [&text](intptr_t, intptr_t value) {
        text = reinterpret_cast<const wchar_t*>(value);
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("sub", "a file");
        Put(".update-journal", c.journal);
        plat::LogCapture log;
        text.clear();

        StartAgain(c.firstLine);
        EXPECT_EQ(loginView.Codes(kOnUpdateInstallResult), std::vector<intptr_t>{1});
        EXPECT_EQ(text, kCannotUndoText);
        EXPECT_TRUE(loginView.Codes(kOnUpdateCheckState).empty());
        EXPECT_TRUE(log.Contains(kCannotUndoText));

        log.Clear();
        StartAgain(L"brimla");
        EXPECT_TRUE(loginView.Codes(kOnUpdateInstallResult).empty()) << "told once";
        EXPECT_EQ(loginView.Codes(kOnUpdateCheckState), std::vector<intptr_t>{UPDATE_CHECK_NONE});
        EXPECT_TRUE(log.Contains(kCannotUndoText)) << "logged at every start";

        Core().Shutdown();
        EXPECT_EQ(checks.load(), 0);
        EXPECT_EQ(ReadProgramFile(".update-journal"), c.journal);
        EXPECT_EQ(ReadProgramFile("autoTemp/sub/data.txt"), "new data");
        EXPECT_EQ(ReadProgramFile(".update-kept/sub/data.txt"), "old data");
    }

    // Another journal that cannot be carried out is told again.
    Put(".update-journal", "<journal/>");
    text.clear();
    StartAgain(L"brimla");
    EXPECT_EQ(loginView.Codes(kOnUpdateInstallResult), std::vector<intptr_t>{1});
    EXPECT_EQ(text, kCannotUndoText);

    // Once the way is free the start rolls the update back, and the next check runs.
    std::filesystem::remove(m_dir.file("sub"));
    Put(".update-journal", MoveJournalXml(stuck));
    StartAgain(L"brimla");
    ASSERT_TRUE(loginView.WaitForCall(kOnUpdateCheckState, UPDATE_CHECK_NONE));
    EXPECT_TRUE(loginView.Codes(kOnUpdateInstallResult).empty());
    EXPECT_EQ(checks.load(), 1);
    EXPECT_EQ(ReadProgramFile("sub/data.txt"), "old data");
    EXPECT_FALSE(ProgramFileExists(".update-journal"));
    EXPECT_FALSE(ProgramFileExists(".update-journal-told"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("autoTemp")));
}

// The recovery tries a held file again for seconds: meanwhile the UI thread, where the start
// runs, still serves the calls sent to it.
TEST_F(Startup, TheUiThreadIsServedWhileTheRecoveryWaitsForAHeldFile) {
    UseACheckThatFindsNothing();
    Put(".update-kept/data.txt", "old data");
    Put("data.txt", "new data");
    Put("autoTemp/extra.txt", "extra");
    MoveJournal journal;
    journal.update = Md5W("<update/>");
    journal.keptDir = L".update-kept";
    journal.moves = {
        {L"autoTemp\\data.txt", L"data.txt", L".update-kept\\data.txt", Md5W("new data")},
        {L"autoTemp\\extra.txt", L"extra.txt", L"", Md5W("extra")}};
    Put(".update-journal", MoveJournalXml(journal));
    // A scanner reads the new file and keeps others from moving it.
    plat::fs::File scanner;
    ASSERT_EQ(plat::fs::OpenShared(plat::fs::Path::FromNative(ProgramFile("data.txt")),
                                   plat::fs::OpenMode::kRead, true, &scanner),
              0u);
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().ParseCommandLine(L"brimla");
    std::thread start([this] {
        ui.Send([this] {
            Core().Start();
            return 0;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto from = std::chrono::steady_clock::now();
    EXPECT_EQ(ui.Send([] { return 7; }), 7);
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5));
    EXPECT_TRUE(ProgramFileExists(".update-journal")) << "the recovery still waits";
    scanner.Close();
    start.join();
    EXPECT_EQ(ReadProgramFile("data.txt"), "old data");
    EXPECT_FALSE(ProgramFileExists(".update-journal"));
    EXPECT_EQ(Core().m_bUpdateCheckStarted, 1);
}

// A rollback that puts back the file this program runs from leaves the running program newer
// than its files: the start starts the program there again as the mover does after a failed
// update ("movefail~ "), with the single-instance name let go, and ends this process.
TEST_F(Startup, ARollbackThatPutsBackThisProgramStartsItAgainAsTheMoverWould) {
    EXPECT_FALSE(g_restartedRole);
    // The program from before the update: a copy of this test binary, kept aside by the mover.
    plat::PlatformConfig config = plat::Config();
    const std::string program = config.exePathOverride;
    config.exePathOverride.clear();
    plat::SetConfig(config);
    const std::filesystem::path self = plat::fs::ExePath();
    config.exePathOverride = program;
    plat::SetConfig(config);
    const std::string kept = ProgramFile(".update-kept/Brimla");
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    std::filesystem::copy_file(self, kept);
#ifdef _WIN32
    // The system DLL doubles this binary runs beside go beside the program it is started as.
    for (const auto& entry : std::filesystem::directory_iterator(self.parent_path())) {
        if (entry.path().extension() == ".dll")
            std::filesystem::copy_file(entry.path(), m_dir.file(entry.path().filename().string()));
    }
#endif
    // The update's program in its place, with the permissions of the one it replaced.
    Put("Brimla", "new program");
    std::filesystem::permissions(ProgramFile("Brimla"),
                                 std::filesystem::status(kept).permissions());
    Put("autoTemp/extra.txt", "extra");
    MoveJournal journal;
    journal.update = Md5W("<update/>");
    journal.keptDir = L".update-kept";
    journal.moves = {{L"autoTemp\\Brimla", L"Brimla", L".update-kept\\Brimla", Md5W("new program")},
                     {L"autoTemp\\extra.txt", L"extra.txt", L"", Md5W("extra")}};
    Put(".update-journal", MoveJournalXml(journal));
    const std::wstring name = L"BrimlaStartupTestInstance";
    ASSERT_EQ(plat::SingleInstance(name), 0u);
    Core().SetSingleInstanceName(name);
    Put("record-restart", "");
    std::vector<int> exits;
    plat::SetExitHookForTest([&exits](int code) { exits.push_back(code); });
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().ParseCommandLine(L"brimla");
    Core().Start();
    plat::SetExitHookForTest(nullptr);

    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(loginView.Calls().empty()) << "the start of this process goes no further";
    EXPECT_EQ(ReadProgramFile("autoTemp/Brimla"), "new program");
    EXPECT_EQ(std::filesystem::file_size(ProgramFile("Brimla")), std::filesystem::file_size(self))
        << "the program from before the update is back";
    EXPECT_FALSE(ProgramFileExists(".update-journal"));
    EXPECT_EQ(plat::SingleInstance(name), 0u) << "the name is free for the restarted program";
    plat::ReleaseSingleInstance(name);
    const std::string restartedWith = "\"movefail~ \"";
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return ReadProgramFile("restarted.txt") == restartedWith; },
                               testsupport::kRealProcessMs))
        << ReadProgramFile("restarted.txt");
}

// The IPsec switch is set at every start, also on a restart; with the start work held, only
// once it is let go.
TEST_F(Startup, StartSetsTheIpSecSwitch) {
    const auto value = [] {
        return plat::sim::registry::GetValueText(
            L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters", L"ProhibitIpSec");
    };
    Core().ParseCommandLine(L"change");
    Core().HoldStartWork();
    Core().Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(value(), L"dword:1") << "set before the first frame";
    Core().ReleaseStartWork();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return value() == L"dword:1"; }));
}

}  // namespace
