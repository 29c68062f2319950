#include "mover/mover.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "platform/config.h"
#include "platform/logger.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "update/move_list/move_list.h"

namespace {

constexpr char kRecordEnv[] = "BRIMLA_MOVER_TEST_RECORD";

// The restarted client: this test binary started again as "brimla". In that role it writes
// its command line to the file the environment names and ends before any test runs.
const bool g_clientRole = [] {
    if (const char* record = std::getenv(kRecordEnv)) {
        std::ofstream(record, std::ios::binary) << plat::WideToUtf8(plat::CommandLine());
        std::_Exit(0);
    }
    return false;
}();

namespace fs = std::filesystem;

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

// A program folder "app" in a temporary folder, with this binary as its client and the mover
// as its running program.
class MoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        EXPECT_FALSE(g_clientRole);
        m_previous = plat::Config();
        fs::create_directories(app);
        fs::create_symlink(fs::read_symlink("/proc/self/exe"), app / "brimla");
        plat::PlatformConfig config = m_previous;
        config.exePathOverride = (app / "update.exe").string();
        plat::SetConfig(config);
        setenv(kRecordEnv, record.c_str(), 1);
        plat::SetTimeScale(0.01);
    }

    void TearDown() override {
        unsetenv(kRecordEnv);
        plat::SetConfig(m_previous);
        plat::SetTimeScale(0);
    }

    // Runs the mover, waits for the client it started and returns the client's command line.
    std::string RunAndWaitForClient() {
        plat::ProcessId pid = 0;
        EXPECT_EQ(0, RunMover(&*m_log, &pid));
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
    const std::string record = (outer.path() / "record.txt").string();

private:
    plat::PlatformConfig m_previous;
    CStaticLogger m_log{7};
};

TEST_F(MoverTest, AppliesTheMoveListAndRestartsWithMoveOk) {
    Write(app / "bin/core.dll", "old core");
    Write(app / "autoTemp/bin/core.dll", "new core");
    Write(app / "autoTemp/lang/cn.dat", "cn data");
    Write(app / "autoTemp/update.exe", "left for the client");
    WriteMoveList({{Md5W("new core"), L"bin\\core.dll"},
                   {Md5W("CN DATA"), L"update.exe"},
                   {Md5W("cn data"), L"lang\\cn.dat"}});

    EXPECT_EQ("moveok~", RunAndWaitForClient());
    EXPECT_EQ("new core", Read(app / "bin/core.dll"));
    EXPECT_EQ("cn data", Read(app / "lang/cn.dat"));
    EXPECT_FALSE(fs::exists(app / "autoTemp/bin/core.dll"));
    EXPECT_FALSE(fs::exists(app / "update.exe")) << "the mover never moves itself";
    EXPECT_FALSE(fs::exists(app / "move.xml")) << "a move list is applied once";
    EXPECT_EQ(std::vector<std::string>{}, FilesOutsideApp());
}

TEST_F(MoverTest, AFailingMoveRestartsWithMoveFail) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        bool coreUntouched;  // nothing was moved before the failure
    } cases[] = {
        {"no move list", [](const fs::path& app) { fs::remove(app / "move.xml"); }, true},
        {"not a move list", [](const fs::path& app) { Write(app / "move.xml", "<list/>"); }, true},
        {"missing file", [](const fs::path& app) { fs::remove(app / "autoTemp/lang/cn.dat"); },
         true},
        {"changed file",
         [](const fs::path& app) { Write(app / "autoTemp/lang/cn.dat", "changed"); }, true},
        {"path leaving the folder",
         [](const fs::path& app) {
             Write(app / "autoTemp/x", "x");
             Write(app / "move.xml", MoveListXml({{Md5W("new core"), L"bin\\core.dll"},
                                                  {Md5W("x"), L"autoTemp\\..\\..\\x"}}));
         },
         true},
        {"target is a folder",
         [](const fs::path& app) { fs::create_directories(app / "lang/cn.dat"); }, false},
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

        const std::string line = RunAndWaitForClient();
        EXPECT_EQ("\"movefail~ \"", line);
        EXPECT_NE(std::string::npos, line.find("movefail~ "));
        EXPECT_EQ(std::string::npos, line.find("moveok~"));
        EXPECT_EQ(c.coreUntouched ? "old core" : "new core", Read(app / "bin/core.dll"));
        EXPECT_FALSE(fs::exists(app / "move.xml") && fs::is_regular_file(app / "move.xml"));
        EXPECT_EQ(std::vector<std::string>{}, FilesOutsideApp());
    }
}

TEST_F(MoverTest, NoClientToStartIsAFailedRun) {
    fs::remove(app / "brimla");
    WriteMoveList({});
    plat::ProcessId pid = 0;
    EXPECT_EQ(1, RunMover(nullptr, &pid));
    EXPECT_EQ(0, pid);
}

}  // namespace
