// ICMP tests as root. A raw ICMP socket needs root (CAP_NET_RAW); a ping socket needs the
// process's group inside net.ipv4.ping_group_range, which by default admits no group, root's
// included. CI runs as root, so there the ICMP paths must run, not skip. Under Wine the ids and
// the range are those of the Linux process Wine runs the test in.
#pragma once

#include <string>

namespace testsupport {

bool RunningAsRoot();

// While it lives, the ping group range admits this process's group (root only; the range is
// per network namespace and is put back afterwards). Active() is false when it could not.
class PingGroupAdmitted {
public:
    PingGroupAdmitted();
    ~PingGroupAdmitted();
    PingGroupAdmitted(const PingGroupAdmitted&) = delete;
    PingGroupAdmitted& operator=(const PingGroupAdmitted&) = delete;
    bool Active() const { return m_changed; }

private:
    std::string m_previous;
    bool m_changed = false;
};

}  // namespace testsupport
