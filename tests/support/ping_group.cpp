#include "support/ping_group.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

#ifdef _WIN32
// Under Wine the test is a Linux process too: the Linux files, through drive Z:.
constexpr char kRangeFile[] = "Z:/proc/sys/net/ipv4/ping_group_range";

// The effective id of a "Uid:" or "Gid:" line of the process's status; -1 when unread.
long EffectiveId(const std::string& key) {
    std::ifstream status("Z:/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::istringstream ids(line.substr(key.size()));
        long real = -1;
        long effective = -1;
        ids >> real >> effective;
        return effective;
    }
    return -1;
}

long EffectiveUid() {
    return EffectiveId("Uid:");
}
long EffectiveGid() {
    return EffectiveId("Gid:");
}
#else
constexpr char kRangeFile[] = "/proc/sys/net/ipv4/ping_group_range";

long EffectiveUid() {
    return static_cast<long>(::geteuid());
}
long EffectiveGid() {
    return static_cast<long>(::getegid());
}
#endif

bool WriteRange(const std::string& range) {
    std::ofstream out(kRangeFile);
    out << range << '\n';
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool RunningAsRoot() {
    return EffectiveUid() == 0;
}

PingGroupAdmitted::PingGroupAdmitted() {
    if (!RunningAsRoot())
        return;
    std::ifstream in(kRangeFile);
    if (!std::getline(in, m_previous))
        return;
    std::istringstream parts(m_previous);
    long low = 1;
    long high = 0;
    parts >> low >> high;
    const long gid = EffectiveGid();
    if (gid < 0 || (low <= gid && gid <= high))
        return;  // admitted already (or unknown): nothing to put back
    const std::string own = std::to_string(gid) + " " + std::to_string(gid);
    m_changed = WriteRange(own);
}

PingGroupAdmitted::~PingGroupAdmitted() {
    if (m_changed)
        WriteRange(m_previous);
}

}  // namespace testsupport
