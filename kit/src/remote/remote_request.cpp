/*
 * Turns window-call requests into single text lines and back. Decode accepts only a complete line
 * in the exact format of one of the two kinds.
 */
#include "remote/remote_windows.h"

#include <cstdio>

namespace SOUI {
namespace detail {

std::string RemoteRequest::Encode() const {
    char buf[kMaxRemoteLine];
    if (kind == kShowWindow)
        std::snprintf(buf, sizeof(buf), "show %u %d", hwnd, cmd);
    else
        std::snprintf(buf, sizeof(buf), "pos %u %u %d %d %d %d %u", hwnd, insertAfter, x, y, cx, cy,
                      flags);
    // For example, a show call on handle 1048577 with cmd 5 becomes "show 1048577 5"; 1048577 >>
    // 20 is slot 1.
    return buf;
}

bool RemoteRequest::Decode(const std::string& line, RemoteRequest* out) {
    RemoteRequest r;
    int used = 0;
    if (line.compare(0, 5, "show ") == 0) {
        r.kind = kShowWindow;
        // %n records how far parsing got, so the length check below rejects trailing text such as
        // "show 1 5 x".
        if (std::sscanf(line.c_str(), "show %u %d%n", &r.hwnd, &r.cmd, &used) != 2)
            return false;
    } else if (line.compare(0, 4, "pos ") == 0) {
        r.kind = kSetWindowPos;
        if (std::sscanf(line.c_str(), "pos %u %u %d %d %d %d %u%n", &r.hwnd, &r.insertAfter, &r.x,
                        &r.y, &r.cx, &r.cy, &r.flags, &used) != 7)
            return false;
    } else {
        return false;
    }
    if (static_cast<size_t>(used) != line.size())
        return false;
    *out = r;
    return true;
}

}  // namespace detail
}  // namespace SOUI
