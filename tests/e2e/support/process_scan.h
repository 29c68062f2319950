// The processes a session started, directly or through others: those of the client's process
// group and those carrying the session's mark in their environment. Under Wine a program that
// a client starts (a restarted client, update.exe) may leave the client's group; it still
// inherits the environment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

struct ScannedProcess {
    pid_t pid = 0;
    std::string command;  // the command line, its arguments joined by spaces
};

// The live (not yet ended) processes of the group, or whose environment holds the entry
// "NAME=value" given as `mark` (none when the mark is empty or the group is not positive).
std::vector<ScannedProcess> ScanProcesses(pid_t group, const std::string& mark);

}  // namespace e2e
