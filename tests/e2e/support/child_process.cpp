/*
 * Runs a program in a process group of its own using fork and execve, points its standard streams
 * at files or given descriptors, and tracks when it ends. Reap is the only code that records the
 * exit code. Running, Wait and Stop poll or block through it, and once m_exitCode is set no
 * further waitpid is made. The destructor stops a child that was started but not yet reaped.
 */
#include "e2e/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace e2e {

ChildProcess::~ChildProcess() {
    if (Started() && !m_exitCode)
        Stop(2000);
}

bool ChildProcess::Start(const Options& options) {
    if (options.argv.empty() || Started())
        return false;
    // The argument and environment arrays are built before fork, so the child needs no allocation.
    // An entry in options.env replaces the test's variable of the same name.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (!options.env.count(key))
            envStrings.push_back(entry);
    }
    for (const auto& [key, value] : options.env)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        setpgid(0, 0);
        const int out = options.outputFile.empty()
                            ? open("/dev/null", O_WRONLY)
                            : open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const int in = options.stdinFd >= 0 ? options.stdinFd : open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        // This is applied after outputFile, so stdoutFd takes over standard output only, while
        // stderr still goes to the file.
        if (options.stdoutFd >= 0)
            dup2(options.stdoutFd, 1);
        if (options.keepFd >= 0)
            fcntl(options.keepFd, F_SETFD, 0);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    m_pid = pid;
    m_exitCode.reset();
    return true;
}

bool ChildProcess::Reap(bool block) {
    if (!Started() || m_exitCode)
        return true;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (r == 0)
        return false;
    if (r < 0) {
        m_exitCode = -1;
        return true;
    }
    // A child killed by a signal reads as 128 plus the signal number, e.g. 137 after SIGKILL (9).
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ChildProcess::Running() {
    return Started() && !Reap(false);
}

std::optional<int> ChildProcess::Wait(int realMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_exitCode;
}

int ChildProcess::Stop(int graceMs) {
    if (!Started())
        return -1;
    if (!m_exitCode) {
        kill(m_pid, SIGTERM);
        if (!Wait(graceMs)) {
            kill(m_pid, SIGKILL);
            // This call blocks after SIGKILL so that m_exitCode is set before the dereference
            // below.
            Reap(true);
        }
    }
    return *m_exitCode;
}

}  // namespace e2e
