/*
 * Walks /proc and keeps live processes that are either in the given process group or carry the
 * mark as an exact environment entry. For each one it returns the pid and the space-joined command
 * line. The state and group come from /proc/<pid>/stat, and the environment and command line from
 * the files beside it.
 */
#include "e2e/support/process_scan.h"

#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Whether the NUL-separated entries hold `entry` whole.
bool HoldsEntry(const std::string& entries, const std::string& entry) {
    // Whole entries are compared, so a mark "A=1" does not match the entry "A=12".
    size_t start = 0;
    while (start < entries.size()) {
        size_t end = entries.find('\0', start);
        if (end == std::string::npos)
            end = entries.size();
        if (entries.compare(start, end - start, entry) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::vector<ScannedProcess> ScanProcesses(pid_t group, const std::string& mark) {
    std::vector<ScannedProcess> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        const std::string dir = "/proc/" + pid;
        const std::string stat = testsupport::FileContents(dir + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        long pgrp = 0;
        // Zombie (Z) and dead (X) processes have already ended and are left out.
        if (!(rest >> state >> parent >> pgrp) || state == "Z" || state == "X")
            continue;
        const bool inGroup = group > 0 && pgrp == group;
        if (!inGroup &&
            (mark.empty() || !HoldsEntry(testsupport::FileContents(dir + "/environ"), mark)))
            continue;
        std::string command = testsupport::FileContents(dir + "/cmdline");
        // cmdline ends in a NUL, which is dropped before the remaining NULs become spaces, so
        // "a\0b\0" gives "a b".
        while (!command.empty() && command.back() == '\0')
            command.pop_back();
        for (char& ch : command)
            if (ch == '\0')
                ch = ' ';
        found.push_back({static_cast<pid_t>(std::stol(pid)), command});
    }
    return found;
}

}  // namespace e2e
