#include "support/ping_group.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

constexpr char kRangeFile[] = "/proc/sys/net/ipv4/ping_group_range";

bool WriteRange(const std::string& range) {
    std::ofstream out(kRangeFile);
    out << range << '\n';
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool RunningAsRoot() {
    return ::geteuid() == 0;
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
    const long gid = static_cast<long>(::getegid());
    if (low <= gid && gid <= high)
        return;  // admitted already: nothing to put back
    const std::string own = std::to_string(gid) + " " + std::to_string(gid);
    m_changed = WriteRange(own);
}

PingGroupAdmitted::~PingGroupAdmitted() {
    if (m_changed)
        WriteRange(m_previous);
}

}  // namespace testsupport
