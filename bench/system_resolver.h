// The system's own resolver (glibc's getaddrinfo, one name after another) as the lookup
// benchmark's yardstick, pointed at the DNS doubles without touching the machine's settings:
// the benchmark moves into mount and network namespaces of its own (as root; otherwise inside
// a user namespace of its own too), where /etc/resolv.conf is a file of its own, bound over
// the real one, and the loopback interface is its own, so the doubles may listen on port 53
// of 127.0.0.1 and 127.0.0.2, where resolv.conf can name them. Both the client's lookups
// (c-ares reads the same /etc/resolv.conf) and the yardstick then use one system setting.
// Nothing of it outlives the process: its namespaces end with it.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace bench {

// Moves the process into its namespaces: first thing in main, before any thread starts.
// False, with the reason on stderr, when the system does not allow it.
bool IsolateResolver();
bool ResolverIsolated();

// Replaces the text of the process's own /etc/resolv.conf.
void WriteResolvConf(const std::string& text);

// A FIFO without a writer in place of the process's /etc/hosts, while it lives.
class FifoAsHostsFile {
public:
    FifoAsHostsFile();
    ~FifoAsHostsFile();
    FifoAsHostsFile(const FifoAsHostsFile&) = delete;
    FifoAsHostsFile& operator=(const FifoAsHostsFile&) = delete;

private:
    bool m_bound = false;
};

// The yardstick run: the names looked up one after another with getaddrinfo (IPv4) by a child
// process of the benchmark, for `ms` milliseconds from Start.
class Yardstick {
public:
    Yardstick(const std::vector<std::string>& names, double ms);
    // Ends the child, if it still runs.
    ~Yardstick();
    Yardstick(const Yardstick&) = delete;
    Yardstick& operator=(const Yardstick&) = delete;

    // The names that got an address within the time (waits for its end).
    int Addressed();

private:
    pid_t m_child = -1;
    int m_output = -1;
    double m_ms = 0;
    double m_startMs = 0;
};

// The child's side: when the arguments ask for the yardstick, runs it and returns the
// process's exit code; otherwise -1.
int YardstickMain(int argc, char** argv);

}  // namespace bench
