#include "mover/mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "folder_spellings.h"
#include "foreign_name.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/fs_durable.h"
#include "platform/logger.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/environment.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_list.h"
#include "update/move_list/move_recovery.h"
#include "write_hold.h"

namespace {

namespace fs = std::filesystem;

constexpr char kRecordEnv[] = "BRIMLA_MOVER_TEST_RECORD";
constexpr char kStarterEnv[] = "BRIMLA_MOVER_TEST_STARTER";

std::string Read(const fs::path& path);
void Write(const fs::path& path, const std::string& bytes);

// The ending client, in the roles this test binary plays when started again as "brimla":
//  - the starter (kStarterEnv names its program folder): starts the mover there with
//    "updater", as the client's hand-over does, stays a while as an ending client may, notes
//    what "data.txt" holds when it ends (in "seen.txt"), and ends;
//  - the restarted client (kRecordEnv): writes its command line to the file named and ends.
// Either ends before any test runs.
const bool g_clientRole = [] {
    if (const char* folder = std::getenv(kStarterEnv)) {
        const fs::path dir = folder;
        testsupport::SetEnvironment(kStarterEnv, "");
        plat::ProcessId mover = 0;
        if (plat::StartProcess(plat::Utf8ToWide((dir / "update.exe").string()), {L"updater"},
                               &mover) != 0)
            std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Write(dir / "seen.txt", Read(dir / "data.txt"));
        std::_Exit(0);
    }
    if (const char* record = std::getenv(kRecordEnv)) {
        std::ofstream(record, std::ios::binary) << plat::WideToUtf8(plat::CommandLine());
        std::_Exit(0);
    }
    return false;
}();

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::wstring Md5W(const std::string& bytes) {
    return plat::Utf8ToWide(MD5(bytes).toString());
}

// Every file (its bytes and permissions) and folder of the program folder but the update's
// own: the temporary folder and the move list.
std::map<std::string, std::string> ProgramFolder(const fs::path& app) {
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(app); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = it->path().lexically_relative(app).generic_string();
        if (rel == "autoTemp" || rel == "move.xml") {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        const auto perms = static_cast<unsigned>(fs::symlink_status(it->path()).permissions());
        all[rel] = it->is_symlink()     ? "link"
                   : it->is_directory() ? "folder"
                                        : Read(it->path()) + " mode " + std::to_string(perms);
    }
    return all;
}

// A program folder "app" in a temporary folder, with this binary as its client and the mover
// as its running program.
class MoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        EXPECT_FALSE(g_clientRole);
        m_previous = plat::Config();
        fs::create_directories(app);
#ifdef _WIN32
        fs::copy_file(plat::fs::ExePath(), client);
#else
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), client);
#endif
        plat::PlatformConfig config = m_previous;
        config.exePathOverride = (app / "update.exe").string();
        plat::SetConfig(config);
        testsupport::SetEnvironment(kRecordEnv, record);
        plat::SetTimeScale(0.01);
    }

    void TearDown() override {
        testsupport::SetEnvironment(kRecordEnv, "");
        plat::SetConfig(m_previous);
        plat::SetTimeScale(0);
    }

    // Runs the mover, waits for the client it started and returns the client's command line.
    std::string RunAndWaitForClient() {
        plat::ProcessId pid = 0;
        EXPECT_EQ(0, RunMover(&*m_log, &pid));
        return WaitForClient(pid);
    }

    // Waits for the client started as `pid` and returns its command line.
    std::string WaitForClient(plat::ProcessId pid) {
        EXPECT_NE(0, pid);
        plat::DWORD exitCode = 99;
        // The client is this test binary starting up: real time, whatever the scale.
        EXPECT_EQ(
            plat::kWaitObject0,
            plat::WaitProcess(pid, testsupport::RealMs(testsupport::kRealProcessMs), &exitCode));
        EXPECT_EQ(0u, exitCode);
        return Read(record);
    }

    void WriteMoveList(const std::vector<MoveListEntry>& entries) {
        Write(app / "move.xml", MoveListXml(entries));
    }

    // An update of four files: two replace files of the folder (one of them a program), two
    // are new, one of them in a new folder.
    const std::vector<MoveListEntry> kFourFiles = {{Md5W("new core"), L"bin\\core.dll"},
                                                   {Md5W("cn data"), L"lang\\deep\\cn.dat"},
                                                   {Md5W("new exe"), L"brimla.bin"},
                                                   {Md5W("readme"), L"readme.txt"}};

    // The folder before that update, the update's files and list waiting in autoTemp.
    void ArrangeFourFiles() {
        fs::remove_all(app / "autoTemp");
        fs::remove_all(app / "lang");
        fs::remove(app / "readme.txt");
        Write(app / "bin/core.dll", "old core");
        Write(app / "brimla.bin", "old exe");
        fs::permissions(app / "brimla.bin", fs::perms::owner_all);
        Write(app / "autoTemp/bin/core.dll", "new core");
        Write(app / "autoTemp/lang/deep/cn.dat", "cn data");
        Write(app / "autoTemp/brimla.bin", "new exe");
        Write(app / "autoTemp/readme.txt", "readme");
        WriteMoveList(kFourFiles);
    }

    std::wstring Dir() const {
        return plat::Utf8ToWide(app.string() + "/");
    }

    // Applies the mover while another program holds a file, which it lets go of after `hold`:
    // the mover waits for it, then moves core.dll's new version in.
    void ExpectMovedOnceLetGo(CMover& mover, std::chrono::milliseconds hold,
                              const std::function<void()>& letGo) {
        const auto from = std::chrono::steady_clock::now();
        std::thread scanner([&letGo, hold] {
            std::this_thread::sleep_for(hold);
            letGo();
        });
        const bool moved = mover.Apply();
        const auto took = std::chrono::steady_clock::now() - from;
        scanner.join();
        EXPECT_TRUE(moved) << plat::WideToUtf8(mover.GetErrorText());
        EXPECT_GE(took, hold);
        EXPECT_EQ("new core", Read(app / "bin/core.dll"));
    }

    std::vector<std::string> FilesOutsideApp() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(outer.path())) {
            const std::string rel = entry.path().lexically_relative(outer.path()).generic_string();
            if (rel != "app" && rel.rfind("app/", 0) != 0 && rel != "record.txt")
                files.push_back(rel);
        }
        return files;
    }

    testsupport::TempDir outer;
    const fs::path app = outer.path() / "app";
    // This test binary, which the mover starts as the client.
    const fs::path client = app / fs::path(kClientFileName);
    const std::string record = (outer.path() / "record.txt").string();

    CStaticLogger m_log{7};

private:
    plat::PlatformConfig m_previous;
};

TEST_F(MoverTest, AppliesTheMoveListAndRestartsWithMoveOk) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    Write(app / "autoTemp/lang/cn.dat", "cn data");
    Write(app / "autoTemp/update.exe", "left for the client");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"},
                   {Md5W("CN DATA"), L"update.exe"},
                   {Md5W("cn data"), L"lang\\cn.dat"}});

#ifndef _WIN32  // Windows files have no execute bit
    fs::permissions(app / "bin/core.dll", fs::perms::owner_all | fs::perms::group_read);
    fs::permissions(app / "autoTemp/bin/core.dll", fs::perms::owner_read);
#endif

    EXPECT_EQ("moveok~", RunAndWaitForClient());
    EXPECT_EQ("new core", Read(app / "bin/core.dll"));
#ifndef _WIN32
    EXPECT_EQ(fs::perms::owner_all | fs::perms::group_read,
              fs::status(app / "bin/core.dll").permissions())
        << "a replaced program stays runnable";
#endif
    EXPECT_FALSE(fs::exists(app / ".update-kept")) << "the replaced files go at the end";
    EXPECT_EQ("cn data", Read(app / "lang/cn.dat"));
    EXPECT_FALSE(fs::exists(app / "autoTemp/bin/core.dll"));
    EXPECT_FALSE(fs::exists(app / "update.exe")) << "the mover never moves itself";
    EXPECT_FALSE(fs::exists(app / "move.xml")) << "a move list is applied once";
    EXPECT_EQ(std::vector<std::string>{}, FilesOutsideApp());
}

// A list that cannot be applied whole is not applied at all: the program folder stays as it
// was, byte for byte, and the client learns of the failure.
TEST_F(MoverTest, AFailingMoveRestartsWithMoveFail) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> arrange;
    } cases[] = {
        {"no move list", [](const fs::path& app) { fs::remove(app / "move.xml"); }},
        {"not a move list", [](const fs::path& app) { Write(app / "move.xml", "<list/>"); }},
        {"missing file", [](const fs::path& app) { fs::remove(app / "autoTemp/lang/cn.dat"); }},
        {"changed file",
         [](const fs::path& app) { Write(app / "autoTemp/lang/cn.dat", "changed"); }},
        {"path leaving the folder",
         [](const fs::path& app) {
             Write(app / "autoTemp/x", "x");
             Write(app / "move.xml", MoveListXml({{Md5W("new core"), L"bin\\core.dll"},
                                                  {Md5W("x"), L"autoTemp\\..\\..\\x"}}));
         }},
        {"device name",
         [](const fs::path& app) {
             Write(app / "autoTemp/bin/aux.dll", "x");
             Write(app / "move.xml", MoveListXml({{Md5W("new core"), L"bin\\core.dll"},
                                                  {Md5W("x"), L"bin\\aux.dll"}}));
         }},
        {"target is a folder",
         [](const fs::path& app) { fs::create_directories(app / "lang/cn.dat"); }},
        {"a file where a folder goes", [](const fs::path& app) { Write(app / "lang", "file"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(app / "autoTemp");
        fs::remove_all(app / "lang");
        fs::remove(record);
        Write(app / "bin/core.dll", "old core");
        Write(app / "autoTemp/bin/core.dll", "new core");
        Write(app / "autoTemp/lang/cn.dat", "cn data");
        WriteMoveList({{Md5W("new core"), L"bin\\core.dll"}, {Md5W("cn data"), L"lang\\cn.dat"}});
        c.arrange(app);
        const auto before = ProgramFolder(app);

        const std::string line = RunAndWaitForClient();
        EXPECT_EQ("\"movefail~ \"", line);
        EXPECT_NE(std::string::npos, line.find("movefail~ "));
        EXPECT_EQ(std::string::npos, line.find("moveok~"));
        EXPECT_EQ(before, ProgramFolder(app));
        EXPECT_EQ("old core", Read(app / "bin/core.dll"));
        EXPECT_FALSE(fs::exists(app / "move.xml") && fs::is_regular_file(app / "move.xml"));
        EXPECT_EQ(std::vector<std::string>{}, FilesOutsideApp());
    }
}

// A mover whose n-th file operation fails (counting from 1), and whose put-back operations
// fail too when asked.
class FailingMover : public CMover {
public:
    FailingMover(const fs::path& app, int failAt, bool putBackFails)
        : CMover(plat::Utf8ToWide(app.string() + "/"), nullptr),
          m_failAt(failAt),
          m_putBackFails(putBackFails) {}

    int Operations() const { return m_count; }

protected:
    plat::DWORD MoveFile(const std::wstring& from, const std::wstring& to) override {
        return Next() ? plat::kErrorDiskFull : CMover::MoveFile(from, to);
    }
    plat::DWORD ReplaceFile(const std::wstring& target, const std::wstring& source,
                            const std::wstring& kept) override {
        return Next() ? plat::kErrorDiskFull : CMover::ReplaceFile(target, source, kept);
    }

private:
    bool Next() {
        ++m_count;
        return m_count == m_failAt || (m_putBackFails && m_count > m_failAt);
    }

    int m_failAt;
    bool m_putBackFails;
    int m_count = 0;
};

// Whichever move of the four-file update fails, every move before it is undone.
TEST_F(MoverTest, AFailureAtAnyMovePutsEveryFileBack) {
    const std::vector<MoveListEntry>& list = kFourFiles;
    for (int failAt = 1; failAt <= static_cast<int>(list.size()); ++failAt) {
        SCOPED_TRACE("failing move " + std::to_string(failAt));
        ArrangeFourFiles();
        const auto before = ProgramFolder(app);

        FailingMover mover(app, failAt, false);
        EXPECT_FALSE(mover.Apply());
        EXPECT_NE(std::wstring::npos, mover.GetErrorText().find(L"(112)"))
            << plat::WideToUtf8(mover.GetErrorText());
        EXPECT_EQ(before, ProgramFolder(app));
        EXPECT_FALSE(fs::exists(app / "move.xml"));
        // The new files wait where they were.
        EXPECT_EQ("readme", Read(app / "autoTemp/readme.txt"));
        EXPECT_EQ("cn data", Read(app / "autoTemp/lang/deep/cn.dat"));
        EXPECT_EQ(2 * (failAt - 1) + 1, mover.Operations());
    }
}

// A file that cannot be put back is not lost: it stays in the kept folder, and so does the
// journal, which stops another update from moving anything until a start has put it back.
TEST_F(MoverTest, AFileThatCannotBePutBackWaitsForTheNextStart) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    Write(app / "autoTemp/readme.txt", "readme");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"}, {Md5W("readme"), L"readme.txt"}});

    FailingMover mover(app, 2, true);
    EXPECT_FALSE(mover.Apply());
    EXPECT_EQ("old core", Read(app / ".update-kept/bin/core.dll"));
    EXPECT_TRUE(fs::exists(app / ".update-journal"));
    EXPECT_FALSE(fs::exists(app / "move.xml"));

    // No other update moves anything over it.
    Write(app / "autoTemp/lang/cn.dat", "cn data");
    WriteMoveList({{Md5W("cn data"), L"lang\\cn.dat"}});
    CMover next(Dir(), nullptr);
    EXPECT_FALSE(next.Apply());
    EXPECT_FALSE(fs::exists(app / "lang"));
    EXPECT_FALSE(fs::exists(app / "move.xml"));

    // A start puts the original back and clears the way.
    EXPECT_EQ(MoveRecovery::kRolledBack, RecoverInterruptedMove(Dir(), nullptr));
    EXPECT_EQ("old core", Read(app / "bin/core.dll"));
    EXPECT_FALSE(fs::exists(app / ".update-kept"));
    EXPECT_FALSE(fs::exists(app / ".update-journal"));
    WriteMoveList({{Md5W("cn data"), L"lang\\cn.dat"}});
    CMover working(Dir(), nullptr);
    EXPECT_TRUE(working.Apply()) << plat::WideToUtf8(working.GetErrorText());
    EXPECT_EQ("cn data", Read(app / "lang/cn.dat"));
}

// The kept folder's name is never one the update writes to.
TEST_F(MoverTest, TheKeptFolderAvoidsTheListedPaths) {
    Write(app / ".update-kept/x.dat", "old x");
    Write(app / "autoTemp/.update-kept/x.dat", "new x");
    WriteMoveList({{Md5W("new x"), L".update-kept\\x.dat"}});
    CMover mover(Dir(), nullptr);
    EXPECT_TRUE(mover.Apply()) << plat::WideToUtf8(mover.GetErrorText());
    EXPECT_EQ("new x", Read(app / ".update-kept/x.dat"));
    EXPECT_FALSE(fs::exists(app / ".update-kept-2"));
}

TEST_F(MoverTest, NoClientToStartIsAFailedRun) {
    fs::remove(client);
    WriteMoveList({});
    plat::ProcessId pid = 0;
    EXPECT_EQ(1, RunMover(nullptr, &pid));
    EXPECT_EQ(0, pid);
}

// A mover whose first starts of the client fail with the errors given.
class FlakyStartMover : public CMover {
public:
    FlakyStartMover(const std::wstring& dir, std::vector<plat::DWORD> failures)
        : CMover(dir, nullptr), m_failures(std::move(failures)) {}

    int Tries() const { return m_tries; }

protected:
    plat::DWORD StartClient(const std::wstring& marker, plat::ProcessId* pid) const override {
        ++m_tries;
        if (static_cast<size_t>(m_tries) <= m_failures.size())
            return m_failures[m_tries - 1];
        return CMover::StartClient(marker, pid);
    }

private:
    std::vector<plat::DWORD> m_failures;
    mutable int m_tries = 0;
};

// A start of the client that fails (a scanner holding the program just moved into place, a
// start the system cuts short) is tried again until the client runs: the user is not left
// without one. A start that keeps failing ends at its bound; a program that is not there is
// not waited for.
TEST_F(MoverTest, AFailingStartOfTheClientIsTriedAgain) {
    {
        FlakyStartMover mover(Dir(), {plat::kErrorSharingViolation, plat::kErrorInternalError});
        plat::ProcessId pid = 0;
        EXPECT_EQ(0u, mover.RestartClient(true, &pid));
        EXPECT_EQ(3, mover.Tries());
        EXPECT_EQ("moveok~", WaitForClient(pid));
    }
    {
        FlakyStartMover mover(Dir(), std::vector<plat::DWORD>(10000, plat::kErrorAccessDenied));
        mover.SetClientStartLimit(std::chrono::milliseconds(300));
        plat::ProcessId pid = 0;
        EXPECT_EQ(plat::kErrorAccessDenied, mover.RestartClient(false, &pid));
        EXPECT_GT(mover.Tries(), 1);
        EXPECT_EQ(0, pid);
    }
    {
        fs::remove(client);
        FlakyStartMover mover(Dir(), {});
        plat::ProcessId pid = 0;
        EXPECT_NE(0u, mover.RestartClient(true, &pid));
        EXPECT_EQ(1, mover.Tries());
        EXPECT_EQ(0, pid);
    }
}

// One folder has one mover lock, whatever its spelling: a mover at work there, its lock taken
// through another spelling, keeps a second one out, which moves nothing. Another folder has a
// lock of its own; a folder that is not there has none to take.
TEST_F(MoverTest, OneFolderHasOneMoverLockWhateverItsSpelling) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"}});
    std::wstring name;
    ASSERT_EQ(0u, MoverLockName(Dir(), &name));
    for (const std::wstring& spelling : OtherSpellings(app, outer.path())) {
        SCOPED_TRACE(plat::WideToUtf8(spelling));
        std::wstring other;
        ASSERT_EQ(0u, MoverLockName(spelling, &other));
        EXPECT_EQ(name, other);
        const MoverLock atWork(spelling);
        ASSERT_EQ(0u, atWork.Error());
        plat::ProcessId pid = 0;
        EXPECT_EQ(2, RunMover(&*m_log, &pid));
        EXPECT_EQ(0, pid);
        EXPECT_EQ("old core", Read(app / "bin/core.dll"));
        EXPECT_TRUE(fs::exists(app / "move.xml"));
    }
    fs::create_directories(outer.path() / "other");
    std::wstring other;
    ASSERT_EQ(0u, MoverLockName(plat::Utf8ToWide((outer.path() / "other").string()), &other));
    EXPECT_NE(name, other);
    EXPECT_NE(0u, MoverLockName(plat::Utf8ToWide((outer.path() / "gone").string()), &other));
    EXPECT_NE(0u, MoverLock(plat::Utf8ToWide((outer.path() / "gone").string())).Error());
}

// A mover refused its lock for any reason but another mover at work (another account's object
// in the lock's name, which cannot be told from a holder where the names live in the global
// namespace only; a lock that cannot be made) moves nothing, leaves an earlier update's journal
// as it is, and still starts the client, told that the update failed: the client has ended and
// must not stay so.
TEST_F(MoverTest, AMoverRefusedItsLockMovesNothingAndStartsTheClientWithMoveFail) {
    const plat::PlatformConfig before = plat::Config();
    const struct {
        const char* name;
        bool foreign;  // else the lock file cannot be made
    } cases[] = {
        {"another account's object in the lock's name", true},
#ifndef _WIN32
        {"a lock that cannot be made", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path state = outer.path() / (std::string("state-") + (c.foreign ? "f" : "l"));
        plat::PlatformConfig config = before;
        config.simDir = state.string();
        plat::SetConfig(config);
        if (!c.foreign)
            Write(state / "locks", "a file where the locks' folder goes");
        fs::remove(record);
        ArrangeFourFiles();
        const std::string journal =
            MoveJournalXml({L"x", L".update-kept", {}, {{L"autoTemp\\a", L"a", L"", L"00"}}});
        Write(app / ".update-journal", journal);
        const auto folder = ProgramFolder(app);
        std::wstring name;
        ASSERT_EQ(0u, MoverLockName(Dir(), &name));
        std::optional<ForeignName> squatter;
        if (c.foreign) {
            squatter.emplace(name);
            ASSERT_TRUE(squatter->Made());
        }

        EXPECT_EQ("\"movefail~ \"", RunAndWaitForClient());
        EXPECT_EQ(folder, ProgramFolder(app));
        EXPECT_EQ(journal, Read(app / ".update-journal"));
        EXPECT_EQ(MoveListXml(kFourFiles), Read(app / "move.xml"));
        EXPECT_EQ("new core", Read(app / "autoTemp/bin/core.dll"));
        plat::SetConfig(before);
        fs::remove(app / ".update-journal");
    }
}

// The power goes (or the mover is killed) at one point of its moves: the n-th file operation
// (counting from 1) is cut before it, in its middle (a replace whose replaced file has gone
// to the kept folder while the new one has not moved yet) or after it.
struct PowerCut {};

class CutMover : public CMover {
public:
    enum class When { kBefore, kMiddle, kAfter };
    CutMover(const std::wstring& dir, int cutAt, When when)
        : CMover(dir, nullptr), m_cutAt(cutAt), m_when(when) {}

protected:
    plat::DWORD MoveFile(const std::wstring& from, const std::wstring& to) override {
        Step(false, [] {});
        const plat::DWORD e = CMover::MoveFile(from, to);
        After();
        return e;
    }
    plat::DWORD ReplaceFile(const std::wstring& target, const std::wstring& source,
                            const std::wstring& kept) override {
        Step(true, [&] { plat::fs::MoveWriteThrough(target, kept); });
        const plat::DWORD e = CMover::ReplaceFile(target, source, kept);
        After();
        return e;
    }

private:
    template <typename Half>
    void Step(bool replace, Half half) {
        ++m_count;
        if (m_count != m_cutAt)
            return;
        if (m_when == When::kBefore)
            throw PowerCut{};
        if (m_when == When::kMiddle && replace) {
            half();
            throw PowerCut{};
        }
    }
    void After() const {
        if (m_count == m_cutAt && m_when != When::kBefore)
            throw PowerCut{};
    }

    int m_cutAt;
    When m_when;
    int m_count = 0;
};

// Whatever step the cut comes at, the next start (the client's, or the mover's own) leaves
// the program folder whole old or whole new, never a mix; until then nothing saved is gone.
TEST_F(MoverTest, APowerCutAtAnyStepLeavesAWholeOldOrNewFolder) {
    const std::vector<MoveListEntry>& list = kFourFiles;
    const auto arrange = [&] {
        fs::remove_all(app / ".update-kept");
        fs::remove(app / ".update-journal");
        ArrangeFourFiles();
    };
    arrange();
    const auto oldFolder = ProgramFolder(app);
    {
        CMover whole(Dir(), nullptr);
        ASSERT_TRUE(whole.Apply()) << plat::WideToUtf8(whole.GetErrorText());
    }
    const auto newFolder = ProgramFolder(app);
    ASSERT_NE(oldFolder, newFolder);

    using When = CutMover::When;
    for (int cutAt = 1; cutAt <= static_cast<int>(list.size()); ++cutAt) {
        for (const When when : {When::kBefore, When::kMiddle, When::kAfter}) {
            SCOPED_TRACE("cut at operation " + std::to_string(cutAt) + ", step " +
                         std::to_string(static_cast<int>(when)));
            arrange();
            CutMover mover(Dir(), cutAt, when);
            EXPECT_THROW(mover.Apply(), PowerCut);
            ASSERT_TRUE(fs::exists(app / ".update-journal"));
            // Every original that left its place waits in the kept folder.
            const auto kept = fs::exists(app / ".update-kept")
                                  ? ProgramFolder(app / ".update-kept")
                                  : std::map<std::string, std::string>();
            for (const auto& [name, bytes] : oldFolder) {
                if (bytes == "folder" || bytes == "link")
                    continue;
                const std::string content = bytes.substr(0, bytes.rfind(" mode "));
                const bool inPlace = fs::is_regular_file(app / name) && Read(app / name) == content;
                const auto at = kept.find(name);
                EXPECT_TRUE(inPlace || (at != kept.end() && at->second == bytes)) << name;
            }

            const MoveRecovery result = RecoverInterruptedMove(Dir(), &*m_log);
            // The last move is of a new file: no middle, so a cut there comes after it.
            const bool lastDone = cutAt == static_cast<int>(list.size()) && when != When::kBefore;
            EXPECT_EQ(lastDone ? MoveRecovery::kFinished : MoveRecovery::kRolledBack, result);
            EXPECT_EQ(lastDone ? newFolder : oldFolder, ProgramFolder(app));
            EXPECT_FALSE(fs::exists(app / ".update-journal"));
            EXPECT_FALSE(fs::exists(app / "move.xml"));
            EXPECT_EQ(MoveRecovery::kNone, RecoverInterruptedMove(Dir(), nullptr));
        }
    }

    // The mover's own start recovers the same way before it does anything, and tells the
    // restarted client that no update was applied.
    arrange();
    CutMover mover(Dir(), 3, When::kMiddle);
    EXPECT_THROW(mover.Apply(), PowerCut);
    EXPECT_EQ("\"movefail~ \"", RunAndWaitForClient());
    EXPECT_EQ(oldFolder, ProgramFolder(app));
    EXPECT_FALSE(fs::exists(app / ".update-journal"));

    // A newer update downloaded before the recovery: its move list is not the journal's, and
    // it stays for its own mover.
    arrange();
    CutMover cut(Dir(), 2, When::kAfter);
    EXPECT_THROW(cut.Apply(), PowerCut);
    const std::string newer = MoveListXml({{Md5W("newer core"), L"bin\\core.dll"}});
    Write(app / "move.xml", newer);
    EXPECT_EQ(MoveRecovery::kRolledBack, RecoverInterruptedMove(Dir(), &*m_log));
    EXPECT_EQ(oldFolder, ProgramFolder(app));
    EXPECT_EQ(newer, Read(app / "move.xml"));
}

// A journal that cannot be read is kept, and nothing is moved or deleted by it.
TEST_F(MoverTest, AnUnreadableJournalIsKept) {
    Write(app / "bin/core.dll", "core");
    Write(app / ".update-kept/bin/core.dll", "kept core");
    for (const std::string& journal :
         {std::string("<journal"), std::string("<other/>"),
          MoveJournalXml({L"x", L"..\\outside", {}, {}}),
          MoveJournalXml({L"x", L".update-kept", {}, {{L"autoTemp\\a", L"..\\a", L"", L"00"}}})}) {
        SCOPED_TRACE(journal);
        Write(app / ".update-journal", journal);
        EXPECT_EQ(MoveRecovery::kUnfinished, RecoverInterruptedMove(Dir(), nullptr));
        EXPECT_EQ(journal, Read(app / ".update-journal"));
        EXPECT_EQ("core", Read(app / "bin/core.dll"));
        EXPECT_EQ("kept core", Read(app / ".update-kept/bin/core.dll"));
    }
}

// A file held by another program (a scanner that opened the new program, the ending client)
// is tried again for longer than the few seconds the mover once waited, then moved.
TEST_F(MoverTest, AHeldFileIsTriedAgainUntilItIsFree) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"}});
    plat::fs::File held;
    ASSERT_EQ(0u, plat::fs::OpenShared((app / "bin/core.dll").string(), plat::fs::OpenMode::kRead,
                                       true, &held));
    CMover mover(Dir(), nullptr);
    ExpectMovedOnceLetGo(mover, std::chrono::milliseconds(6500), [&held] { held.Close(); });

    // A hold past the bound fails the update whole.
    Write(app / "autoTemp/bin/core.dll", "newer core");
    WriteMoveList({{Md5W("newer core"), L"bin\\core.dll"}});
    ASSERT_EQ(0u, plat::fs::OpenShared((app / "bin/core.dll").string(), plat::fs::OpenMode::kRead,
                                       true, &held));
    CMover bounded(Dir(), nullptr);
    bounded.SetHeldFileLimit(std::chrono::milliseconds(300));
    EXPECT_FALSE(bounded.Apply());
    held.Close();
    EXPECT_EQ("new core", Read(app / "bin/core.dll"));
    EXPECT_FALSE(fs::exists(app / ".update-journal"));
}

// A mover whose flush meets a hold against writing as Windows does; on Windows the hold is the
// system's own.
class FlushHeldMover : public CMover {
public:
    FlushHeldMover(const std::wstring& dir, const WriteHold& hold)
        : CMover(dir, nullptr), m_hold(hold) {}

protected:
    plat::DWORD FlushFile(const std::wstring& path) override {
#ifndef _WIN32
        if (m_hold.Holds(path))
            return plat::kErrorSharingViolation;
#endif
        return CMover::FlushFile(path);
    }

private:
    const WriteHold& m_hold;
};

// A waiting file that a scanner holds against writing when the mover flushes it is tried again,
// as a held file is in the moves, then flushed and moved; a hold past the bound fails the
// update before anything moves.
TEST_F(MoverTest, AWaitingFileHeldAgainstWritingIsFlushedOnceLetGo) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"}});
    WriteHold hold(app / "autoTemp/bin/core.dll");
    ASSERT_TRUE(hold.IsHeld());
    FlushHeldMover mover(Dir(), hold);
    ExpectMovedOnceLetGo(mover, std::chrono::milliseconds(1500), [&hold] { hold.LetGo(); });

    Write(app / "autoTemp/bin/core.dll", "newer core");
    WriteMoveList({{Md5W("newer core"), L"bin\\core.dll"}});
    WriteHold lasting(app / "autoTemp/bin/core.dll");
    ASSERT_TRUE(lasting.IsHeld());
    FlushHeldMover bounded(Dir(), lasting);
    bounded.SetHeldFileLimit(std::chrono::milliseconds(300));
    EXPECT_FALSE(bounded.Apply());
    EXPECT_NE(std::wstring::npos, bounded.GetErrorText().find(L"cannot flush"))
        << plat::WideToUtf8(bounded.GetErrorText());
    EXPECT_EQ("new core", Read(app / "bin/core.dll"));
    EXPECT_FALSE(fs::exists(app / ".update-journal"));
}

#ifdef BRIMLA_MOVER_PROGRAM
// The mover program started by an ending client waits for that client to end before it moves
// anything (its program and files are the client's until then), then starts it again.
TEST_F(MoverTest, TheMoverWaitsForTheClientThatStartedIt) {
    fs::copy_file(BRIMLA_MOVER_PROGRAM, app / "update.exe");
    Write(app / "data.txt", "old data");
    Write(app / "autoTemp/data.txt", "new data");
    WriteMoveList({{Md5W("new data"), L"data.txt"}});
    testsupport::SetEnvironment(kStarterEnv, app.string());
    plat::ProcessId starter = 0;
    const plat::DWORD started =
        plat::StartProcess(plat::Utf8ToWide(client.string()), {L"brimla"}, &starter);
    testsupport::SetEnvironment(kStarterEnv, "");
    ASSERT_EQ(0u, started);
    plat::DWORD code = 99;
    ASSERT_EQ(plat::kWaitObject0,
              plat::WaitProcess(starter, testsupport::RealMs(testsupport::kRealProcessMs), &code));
    EXPECT_EQ(0u, code);
    // The restarted client reports once the mover is through.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Read(record).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ("moveok~", Read(record));
    EXPECT_EQ("old data", Read(app / "seen.txt")) << "the client ended before the move";
    EXPECT_EQ("new data", Read(app / "data.txt"));
}
#endif

}  // namespace
