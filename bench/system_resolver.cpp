/*
 * Runs the lookup benchmark's yardstick inside namespaces of the process's own. IsolateResolver
 * unshares the mount and network namespaces, and adds a user namespace when the plain unshare is
 * refused. It then makes mounts private, brings loopback up and binds a fresh file over
 * /etc/resolv.conf, and sets a flag that WriteResolvConf, FifoAsHostsFile and Yardstick check
 * before touching anything. Yardstick starts the program again with --yardstick, feeds it the
 * names on standard input and reads back one '1' or '0' line per name; YardstickMain is that
 * child's side. IsolateResolver must run first, or the others do nothing.
 */
#include "system_resolver.h"

#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace bench {

namespace {

constexpr char kResolvConf[] = "/etc/resolv.conf";
constexpr char kHosts[] = "/etc/hosts";
constexpr char kYardstickArgument[] = "--yardstick";

// Set only once every isolation step has succeeded; while false, nothing here writes or mounts
// over the machine's /etc files.
bool g_isolated = false;

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads errno, so a caller that runs other calls in between must save and restore errno, as
// BindNew and LoopbackUp do; returning false lets callers write `return Fail(...)`.
bool Fail(const char* step) {
    std::fprintf(stderr, "bench: no yardstick, %s: %s\n", step, std::strerror(errno));
    return false;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// A new empty file (or FIFO) in /tmp, bound over `target` and unlinked: the mount keeps it.
bool BindNew(const char* target, bool fifo) {
    // mkstemp replaces the six X's in place, so the name must be a writable array that ends in
    // them.
    char path[] = "/tmp/bench-resolver-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return Fail("mkstemp");
    close(fd);
    // For a FIFO, the regular file mkstemp made is removed and a FIFO is created under the same
    // unique name.
    if (fifo && (unlink(path) != 0 || mkfifo(path, 0600) != 0))
        return Fail("mkfifo");
    const bool bound = mount(path, target, nullptr, MS_BIND, nullptr) == 0;
    // errno is saved because unlink may overwrite it before Fail reports the mount's error.
    const int error = errno;
    // Unlinked whether or not the mount worked, so no temporary name is left in /tmp either way.
    unlink(path);
    errno = error;
    return bound || Fail("bind mount");
}

bool LoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return Fail("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that setting IFF_UP keeps the others; the loopback of a
    // new network namespace starts down.
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return up || Fail("loopback up");
}

}  // namespace

bool IsolateResolver() {
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        // Not root: as root of a user namespace of its own.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return Fail("unshare");
        // setgroups must be denied before an unprivileged gid_map is written; each map gives id 0
        // inside to the caller's id, e.g. uid 1000 writes "0 1000 1".
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return Fail("id maps");
    }
    // Nothing mounted here reaches the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("private mounts");
    // After this, WriteResolvConf only ever writes the bound private file.
    if (!LoopbackUp() || !BindNew(kResolvConf, false))
        return false;
    g_isolated = true;
    return true;
}

bool ResolverIsolated() {
    return g_isolated;
}

void WriteResolvConf(const std::string& text) {
    if (g_isolated)
        WriteFile(kResolvConf, text);
}

FifoAsHostsFile::FifoAsHostsFile() {
    // m_bound records whether this object made the mount, so the destructor unmounts only its own;
    // with no isolation, nothing is bound.
    m_bound = g_isolated && BindNew(kHosts, true);
}

FifoAsHostsFile::~FifoAsHostsFile() {
    // MNT_DETACH unmounts at once, even while a reader still has the FIFO open.
    if (m_bound)
        umount2(kHosts, MNT_DETACH);
}

Yardstick::Yardstick(const std::vector<std::string>& names, double ms) : m_ms(ms) {
    // Taken before the spawn, so the time it takes to start the child counts within the `ms`
    // budget.
    m_startMs = NowMs();
    // Without isolation no child is started; m_child stays -1 and Addressed returns -1.
    if (!g_isolated)
        return;
    std::string list;
    for (const std::string& name : names)
        list += name + "\n";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    // The names go through the child's standard input, its results come back on its output.
    int input[2];
    if (pipe(input) != 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is the read end of `input` and its output is the write end of
    // pipeEnds; the parent's ends are closed in the child, so closing input[1] here gives it end
    // of file.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // posix_spawn takes char* const arguments, so the texts are copied into writable arrays.
    char program[] = "/proc/self/exe";
    char argument[sizeof kYardstickArgument];
    std::memcpy(argument, kYardstickArgument, sizeof argument);
    // The budget goes over as whole milliseconds, e.g. 2500.7 becomes "2500".
    std::string msText = std::to_string(static_cast<long long>(ms));
    char* const argv[] = {program, argument, msText.data(), nullptr};
    const int spawned = posix_spawn(&m_child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends so that reads on m_output end once the child is gone.
    close(input[0]);
    close(pipeEnds[1]);
    if (spawned != 0) {
        m_child = -1;
        close(input[1]);
        close(pipeEnds[0]);
        return;
    }
    // The child reads the list whole before its first lookup.
    size_t at = 0;
    while (at < list.size()) {
        // A pipe may take only part of a write, so the loop goes on from `at`.
        const ssize_t wrote = write(input[1], list.data() + at, list.size() - at);
        if (wrote <= 0)
            break;
        at += static_cast<size_t>(wrote);
    }
    close(input[1]);
    m_output = pipeEnds[0];
}

Yardstick::~Yardstick() {
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
    if (m_output >= 0)
        close(m_output);
}

int Yardstick::Addressed() {
    if (m_child <= 0)
        return -1;
    // The child ends its lookups at its own end of the time; what it found comes after.
    const double left = m_startMs + m_ms - NowMs();
    if (left > 0)
        usleep(static_cast<useconds_t>(left * 1000));
    // Lines already written stay in the pipe after the kill, and reads reach end of file because
    // no writer is left.
    kill(m_child, SIGKILL);
    waitpid(m_child, nullptr, 0);
    m_child = -1;
    int addressed = 0;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(m_output, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            addressed += buffer[i] == '1' ? 1 : 0;
    }
    return addressed;
}

int YardstickMain(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], kYardstickArgument) != 0)
        return -1;
    // The child's end counts from its own start, later than the parent's, so the parent's kill may
    // come first.
    const double end = NowMs() + std::atof(argv[2]);
    std::vector<std::string> names;
    std::string line;
    char buffer[4096];
    ssize_t got = 0;
    // The parent ends every name with '\n', so each is kept; empty lines are skipped.
    while ((got = read(0, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
            } else if (!line.empty()) {
                names.push_back(line);
                line.clear();
            }
        }
    }
    addrinfo hints{};
    // IPv4 stream results only, so each name is looked up for one family.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    for (const std::string& name : names) {
        if (NowMs() >= end)
            break;
        addrinfo* found = nullptr;
        const bool addressed = getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0;
        if (found)
            freeaddrinfo(found);
        // Checked again after the lookup: a result that comes in past the end is not written, so
        // it is not counted.
        if (NowMs() >= end)
            break;
        const char result[2] = {addressed ? '1' : '0', '\n'};
        // A failed or short write ends the run.
        if (write(1, result, sizeof result) != sizeof result)
            break;
    }
    return 0;
}

}  // namespace bench
