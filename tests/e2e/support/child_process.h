// A program run as a child of the test, with its own environment additions,
// working folder and output file. The child is ended (TERM, then KILL) and
// reaped when the object goes, so no test leaves one behind.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    struct Options {
        std::vector<std::string> argv;           // argv[0] is the program's path
        std::map<std::string, std::string> env;  // added to (or replacing in) the test's own
        std::string workDir;                     // "" keeps the test's
        std::string outputFile;                  // stdout and stderr; "" discards them
        int keepFd = -1;                         // a descriptor the child inherits
        int stdinFd = -1;                        // standard input ("-1": /dev/null)
        int stdoutFd = -1;                       // standard output ("-1": outputFile)
    };
    // False when the program could not be started.
    bool Start(const Options& options);

    pid_t pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }
    // Whether it still runs (reaps it when it ended).
    bool Running();
    // Waits up to realMs for the end; the exit code (128 + signal when killed),
    // nothing on time-out.
    std::optional<int> Wait(int realMs);
    // The exit code once it ended.
    std::optional<int> ExitCode() const { return m_exitCode; }
    // TERM, then KILL after graceMs; returns the exit code.
    int Stop(int graceMs = 5000);

private:
    bool Reap(bool block);

    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
};

}  // namespace e2e
