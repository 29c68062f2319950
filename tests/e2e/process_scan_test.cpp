// What a session finds left of its clients: the first client's group, and what left the group
// but carries the session's mark.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "e2e/support/child_process.h"
#include "e2e/support/process_scan.h"
#include "e2e/support/session.h"
#include "support/temp_dir.h"

namespace {

using e2e::ScannedProcess;

std::set<pid_t> Pids(const std::vector<ScannedProcess>& found) {
    std::set<pid_t> pids;
    for (const ScannedProcess& p : found)
        pids.insert(p.pid);
    return pids;
}

class ProcessScan : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell starts one program in its own group and one in a new session (as Wine
        // starts a program for another), writes their ids, and waits.
        e2e::ChildProcess::Options options;
        options.argv = {"/bin/sh", "-c",
                        "sleep 60 & echo $! > " + dir.file("same") +
                            "; setsid sleep 60 & echo $! > " + dir.file("left") + "; wait"};
        options.env = {{"E2E_SCAN_MARK", dir.str()}};
        ASSERT_TRUE(shell.Start(options));
        ASSERT_TRUE(e2e::Session::WaitUntil([&] {
            same = ReadPid("same");
            left = ReadPid("left");
            // setsid has run: the program is in a session of its own.
            return same > 0 && left > 0 && getsid(left) == left;
        }));
    }
    void TearDown() override {
        for (const pid_t pid : {same, left})
            if (pid > 0)
                kill(pid, SIGKILL);
    }

    std::string Mark() const { return "E2E_SCAN_MARK=" + dir.str(); }
    pid_t ReadPid(const std::string& name) const {
        FILE* f = std::fopen(dir.file(name).c_str(), "r");
        long pid = 0;
        if (f) {
            if (std::fscanf(f, "%ld", &pid) != 1)
                pid = 0;
            std::fclose(f);
        }
        return static_cast<pid_t>(pid);
    }

    testsupport::TempDir dir;
    e2e::ChildProcess shell;
    pid_t same = 0;
    pid_t left = 0;
};

TEST_F(ProcessScan, FindsTheGroupAndWhatLeftItByTheMark) {
    // By the group alone, the program in the new session is not found.
    const std::set<pid_t> group = Pids(e2e::ScanProcesses(shell.pid(), ""));
    EXPECT_TRUE(group.count(shell.pid()));
    EXPECT_TRUE(group.count(same));
    EXPECT_FALSE(group.count(left));

    const std::set<pid_t> marked = Pids(e2e::ScanProcesses(shell.pid(), Mark()));
    for (const pid_t pid : {shell.pid(), same, left})
        EXPECT_TRUE(marked.count(pid)) << pid;
    EXPECT_FALSE(marked.count(getpid()));

    // A mark matches a whole entry only: another session's folder that starts the same way
    // is not this one's.
    EXPECT_FALSE(Pids(e2e::ScanProcesses(0, Mark().substr(0, Mark().size() - 1))).count(left));
}

TEST_F(ProcessScan, AnEndedProcessIsNotFound) {
    kill(left, SIGKILL);
    EXPECT_TRUE(
        e2e::Session::WaitUntil([&] { return !Pids(e2e::ScanProcesses(0, Mark())).count(left); }));
    kill(same, SIGKILL);
    shell.Stop();
    // The killed program is gone once the system has reaped it, a moment after the kill.
    EXPECT_TRUE(
        e2e::Session::WaitUntil([&] { return e2e::ScanProcesses(shell.pid(), Mark()).empty(); }));
}

}  // namespace
