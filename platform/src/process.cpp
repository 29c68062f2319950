/*
 * Starts, waits for and ends processes on Linux through posix_spawn and waitpid, and reads this
 * process's own arguments from /proc/self/cmdline. Spawn builds argv and gives the child a clean
 * set of signals and descriptors; StartProcess and RunProcessCapture differ only in whether the
 * child's output goes to a pipe. WaitProcess polls waitpid against a deadline and maps how the
 * child ended to an exit code, and ExitNow either calls the test hook or leaves at once.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "process_common.h"

extern char** environ;

namespace plat {
namespace {

// The cmdline file holds the arguments separated by NUL bytes, and a trailing NUL adds no empty
// argument: "a\0bc\0" gives "a" (start 0, end 1), then "bc" (start 2, end 4), and stops at start
// 5.
std::vector<std::wstring> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> args;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        args.push_back(Utf8ToWide(std::string_view(raw).substr(start, end - start)));
        start = end + 1;
    }
    return args;
}

// Backslashes become slashes, so paths written with Windows separators still work here.
std::string NativePath(const std::wstring& path) {
    std::string native = WideToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

}  // namespace

std::wstring CommandLine() {
    // A test override wins; otherwise the line is joined once and kept for the life of the
    // process.
    if (auto line = CommandLineOverride())
        return *line;
    static const std::wstring own = JoinCommandLine(OwnArguments());
    return own;
}

std::vector<std::wstring> CommandLineArguments() {
    return OwnArguments();
}

namespace {

// Starts the program; with `output` >= 0 its standard output and error go there.
DWORD Spawn(const std::wstring& program, const std::vector<std::wstring>& args, int output,
            ProcessId* pid) {
    if (program.empty())
        return kErrorInvalidParameter;
    const std::string path = NativePath(program);

    std::vector<std::string> argStore;
    // With no arguments given, the program path alone becomes argv[0].
    for (const std::wstring& arg : args.empty() ? std::vector<std::wstring>{program} : args) {
        argStore.push_back(WideToUtf8(arg));
    }
    std::vector<char*> argv;
    for (std::string& arg : argStore)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child starts clean: default signal actions, nothing blocked, and no descriptor of
    // ours beyond the standard three (lock files and logs stay with this process).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    // Runs after the dup2 actions, so the output descriptor is already copied onto 1 and 2 before
    // every descriptor from 3 up is closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t child = 0;
    const int rc = ::posix_spawn(&child, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself rather than setting errno.
    if (rc != 0)
        return Win32FromErrno(rc);
    if (pid)
        *pid = child;
    return kErrorSuccess;
}

}  // namespace

DWORD StartProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                   ProcessId* pid) {
    return Spawn(program, args, -1, pid);
}

DWORD RunProcessCapture(const std::wstring& program, const std::vector<std::wstring>& args,
                        std::string* output, DWORD* exitCode) {
    if (!output)
        return kErrorInvalidParameter;
    output->clear();
    int pipeEnds[2];
    // Both ends are close-on-exec; the child gets the write end only through the dup2 in Spawn.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return Win32FromErrno(errno);
    ProcessId child = 0;
    const DWORD started = Spawn(program, args, pipeEnds[1], &child);
    ::close(pipeEnds[1]);
    if (started != kErrorSuccess) {
        ::close(pipeEnds[0]);
        return started;
    }
    char chunk[1024];
    while (true) {
        const ssize_t n = ::read(pipeEnds[0], chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a read error ends the capture; what was read so far is kept.
        if (n <= 0)
            break;
        output->append(chunk, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    // The child is reaped only after its output is drained, so a child filling the pipe cannot
    // leave both sides blocked.
    WaitProcess(child, kInfinite, exitCode);
    return kErrorSuccess;
}

DWORD WaitProcess(ProcessId pid, DWORD ms, DWORD* exitCode) {
    if (pid <= 0)
        return kWaitFailed;
    using Clock = std::chrono::steady_clock;
    // A bounded wait polls waitpid with WNOHANG, sleeping at most 2 ms between checks; kInfinite
    // blocks inside waitpid.
    const bool bounded = ms != kInfinite;
    const Clock::time_point deadline =
        bounded ? Clock::now() + ScaledDuration(ms) : Clock::time_point();
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, bounded ? WNOHANG : 0);
        if (done == pid) {
            // A normal exit gives its status and a death by signal gives 128 plus the signal
            // number, so SIGKILL (9) gives 137; any other ending gives 0.
            if (exitCode) {
                *exitCode = WIFEXITED(status)     ? static_cast<DWORD>(WEXITSTATUS(status))
                            : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                                  : 0u;
            }
            return kWaitObject0;
        }
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return kWaitFailed;
        }
        const Clock::time_point now = Clock::now();
        // With ms of 0 the deadline has passed after one WNOHANG check, so a child still running
        // gives kWaitTimeout at once.
        if (now >= deadline)
            return kWaitTimeout;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
    }
}

void ExitNow(int code) {
    // With a test hook set, the hook stands in for the exit and the call returns.
    if (const auto hook = ExitHook()) {
        hook(code);
        return;
    }
    // Flushes the C stdio buffers because _exit skips them; only the low eight bits of the code
    // reach the parent.
    std::fflush(nullptr);
    ::_exit(code & 0xFF);
}

}  // namespace plat
