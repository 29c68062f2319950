/*
 * Tests the simulation state shared on disk. Transaction serialises read-modify-write of the JSON
 * files across threads, an unreadable file reads as empty, a transaction dropped without Commit
 * leaves no change, and a second transaction on one thread throws. The SimState fixture spawns
 * platform-simctl on this test's state folder, with its standard output sent to a file. Through
 * it, a second process is shown to see this process's connections and services, change them, and
 * inject faults that this process's RAS, service, registry and route calls then report. Concurrent
 * processes adding connections are shown to lose none and to keep handles unique.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/ras.h"
#include "platform/registry.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "platform/src/sim/state_store.h"
#include "tests/platform/sim_fixture.h"

extern char** environ;

namespace {

using plat::DWORD;
using plat::simstate::Transaction;

// platform-simctl of this build (BRIMLA_SIMCTL overrides).
std::string SimctlPath() {
    // A non-empty BRIMLA_SIMCTL wins; an unset or empty variable falls back to the tool in the
    // build folder.
    if (const char* path = std::getenv("BRIMLA_SIMCTL"); path && *path)
        return path;
    return std::string(BRIMLA_BINARY_DIR) + "/tools/platform-simctl/platform-simctl";
}

class SimState : public simtest::SimTest {
protected:
    struct Output {
        int exitCode = -1;
        std::string text;
    };

    // Starts platform-simctl on this test's state folder; returns its pid.
    pid_t Start(const std::vector<std::string>& args, const std::string& outFile) {
        // "--dir" with this test's state folder makes the child read and write the same files as
        // this process.
        std::vector<std::string> all = {SimctlPath(), "--dir", StateDir()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings held by all, so all has to stay alive until posix_spawn has
        // returned.
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output (descriptor 1) goes to outFile, created or truncated with
        // owner-only access.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(0, error) << "cannot start " << argv[0] << " (build platform-simctl)";
        // A start failure yields -1, which Wait turns into an exit code of -1.
        return error == 0 ? pid : -1;
    }

    // Returns the child's exit status, or -1 when it was never started, waitpid fails, or the
    // child did not exit normally.
    static int Wait(pid_t pid) {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // Runs the tool to completion before reading its output. The same output file is reused on
    // each call, so each run replaces the text of the one before.
    Output Simctl(const std::vector<std::string>& args) {
        const std::string outFile = File("simctl.out");
        Output out;
        out.exitCode = Wait(Start(args, outFile));
        std::ifstream in(outFile);
        std::stringstream text;
        text << in.rdbuf();
        out.text = text.str();
        return out;
    }

    plat::HRASCONN DialIke() {
        // The dial delay is set to 0 before dialling the test's phonebook entry. The Skin.dat
        // phonebook written here is read again by FaultsInjectedByAnotherProcess.
        plat::sim::ras::SetDialDelay(0);
        const std::wstring pbk = WritePhonebook("Skin.dat", "BRIMLAIKE", 7, "203.0.113.5");
        plat::RasDialParams params;
        params.entryName = L"BRIMLAIKE";
        plat::HRASCONN h = 0;
        EXPECT_EQ(0u, plat::Ras().Dial(pbk, params, &h));
        return h;
    }
};

TEST_F(SimState, ChangesOfOneThreadAreNeverLost) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Four threads of 50 rounds each increment one counter, each round in its own committed
        // transaction. The final value of 200 shows that no increment was lost between threads.
        threads.emplace_back([] {
            for (int i = 0; i < kRounds; ++i) {
                Transaction tx;
                Json::Value& file = tx.Edit("counter.json");
                // A missing "n" reads as 0 through jsoncpp, so the first round stores 1.
                file["n"] = file["n"].asInt() + 1;
                ASSERT_TRUE(tx.Commit());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    Transaction tx;
    EXPECT_EQ(kThreads * kRounds, tx.Get("counter.json")["n"].asInt());
}

TEST_F(SimState, UnreadableFileStartsAfreshAndUncommittedChangesAreDropped) {
    // Called first so the state folder exists before the unreadable ras.json is written into it.
    plat::sim::StateDir();
    std::ofstream(StateDir() + "/ras.json") << "{ not json";
    EXPECT_TRUE(plat::sim::ras::List().empty());
    {
        // The transaction ends without Commit, so the appended connection never reaches the file.
        Transaction tx;
        tx.Edit("ras.json")["connections"].append(Json::Value(Json::objectValue));
    }
    EXPECT_TRUE(plat::sim::ras::List().empty());
    // Dialling still works over the unreadable file and leaves exactly one connection.
    EXPECT_NE(0u, DialIke());
    EXPECT_EQ(1u, plat::sim::ras::List().size());
}

TEST_F(SimState, TransactionsDoNotNest) {
    Transaction outer;
    // A second Transaction on a thread that already holds one throws std::logic_error.
    EXPECT_THROW(Transaction inner, std::logic_error);
}

TEST_F(SimState, SecondProcessSeesAndChangesTheSameWorld) {
    const plat::HRASCONN h = DialIke();
    Output out = Simctl({"ras", "list"});
    ASSERT_EQ(0, out.exitCode);
    // The tool's listing separates the entry name and its state with a tab.
    EXPECT_NE(std::string::npos, out.text.find("BRIMLAIKE\tconnected"));
    EXPECT_NE(std::string::npos, out.text.find("{C4DD22F4-8907-FF48-8F92-22105F12E688}"));
    out = Simctl({"adapters", "list"});
    EXPECT_NE(std::string::npos, out.text.find("{C4DD22F4-8907-FF48-8F92-22105F12E688}\t23"));

    // Its hang-up by handle ends our connection.
    EXPECT_EQ(0, Simctl({"ras", "hangup", std::to_string(h)}).exitCode);
    plat::RasConnStatus st;
    // After the other process hung up by handle, the handle is unknown here; a second hang-up
    // makes the tool exit with 1.
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::Ras().GetConnectStatus(h, &st));
    EXPECT_EQ(1, Simctl({"ras", "hangup", std::to_string(h)}).exitCode);
}

TEST_F(SimState, FaultsInjectedByAnotherProcess) {
    const plat::HRASCONN h = DialIke();
    // The tool's whole output for this drop is "1" and a newline.
    EXPECT_EQ("1\n", Simctl({"ras", "drop", "BRIMLAIKE", "619"}).text);
    plat::RasConnStatus st;
    // The dropped connection is still queryable. It reports disconnected together with the
    // injected code 619.
    ASSERT_EQ(0u, plat::Ras().GetConnectStatus(h, &st));
    EXPECT_EQ(plat::kRascsDisconnected, st.state);
    EXPECT_EQ(619u, st.error);
    plat::Ras().HangUp(h);

    // fail-next makes the next Dial in any process return the given code instead of connecting.
    EXPECT_EQ(0, Simctl({"ras", "fail-next", "691"}).exitCode);
    plat::HRASCONN failed = 0;
    plat::RasDialParams params;
    params.entryName = L"BRIMLAIKE";
    const std::string pbk = File("Skin.dat");
    // The phonebook path is widened byte by byte, which is enough for this ASCII path.
    EXPECT_EQ(691u, plat::Ras().Dial(std::wstring(pbk.begin(), pbk.end()), params, &failed));

    EXPECT_EQ(0, Simctl({"svc", "set", "RasMan", "state", "stopped"}).exitCode);
    EXPECT_EQ(0, Simctl({"svc", "fail-start", "RasMan", "1068"}).exitCode);
    plat::SC_HANDLE manager = 0;
    plat::SC_HANDLE service = 0;
    ASSERT_EQ(0u, plat::ServiceControl().OpenSCManager(plat::kScManagerAllAccess, &manager));
    ASSERT_EQ(0u, plat::ServiceControl().OpenService(manager, L"RasMan", plat::kServiceAllAccess,
                                                     &service));
    // The code injected with fail-start comes back from StartService as
    // kErrorServiceDependencyFail.
    EXPECT_EQ(plat::kErrorServiceDependencyFail, plat::ServiceControl().StartService(service));
    EXPECT_EQ(0, Simctl({"svc", "set", "TapiSrv", "pid", "5000"}).exitCode);
    EXPECT_NE(Simctl({"svc", "list"}).text.find("TapiSrv\trunning\tauto\tpid 5000\n"),
              std::string::npos);

    EXPECT_EQ(0, Simctl({"reg", "deny", "HKLM\\System\\CurrentControlSet\\Services\\Rasman", "on"})
                     .exitCode);
    plat::HKEY key = 0;
    // Denying the Rasman key also refuses opening its Parameters subkey.
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::Registry().OpenKey(plat::kHkeyLocalMachine,
                                       L"System\\CurrentControlSet\\Services\\Rasman\\Parameters",
                                       0, plat::kKeyAllAccess, &key));

    EXPECT_EQ(0, Simctl({"route", "fail-next", "read", "5"}).exitCode);
    DWORD bytes = 0;
    // The injected code 5 is returned by the next route table read.
    EXPECT_EQ(5u, plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false));

    EXPECT_EQ(2, Simctl({"ras", "drop"}).exitCode);  // usage error
}

// Three tool processes each add one foreign connection while this process adds five. All eight
// must survive, and each must have its own handle.
TEST_F(SimState, ProcessesChangingTogetherLoseNothing) {
    constexpr int kProcesses = 3;
    constexpr int kEach = 5;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
        pids.push_back(Start({"ras", "add-foreign", "Other " + std::to_string(p)},
                             File("out" + std::to_string(p))));
    }
    for (int i = 0; i < kEach; ++i)
        plat::sim::ras::AddForeign(L"Ours");
    for (pid_t pid : pids)
        EXPECT_EQ(0, Wait(pid));
    const auto list = plat::sim::ras::List();
    EXPECT_EQ(static_cast<size_t>(kProcesses + kEach), list.size());
    std::set<plat::HRASCONN> handles;
    for (const auto& c : list)
        handles.insert(c.handle);
    EXPECT_EQ(list.size(), handles.size());  // machine-wide handles stay unique
}

}  // namespace
