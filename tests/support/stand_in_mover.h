// Movers for tests: programs that note how they were started in a file beside themselves. On
// Linux a shell script; on Windows the stand-in program tests/windows/stand_in_mover.cpp with
// its task appended. Each returns the bytes to write as "update.exe" (made executable on Linux).
#pragma once

#include <string>

namespace testsupport {

// Writes the number of its arguments after its name, then a line end, to "mover.ran".
std::string CountingMover();

// Writes `word` and a line end to `file` (a plain name).
std::string MarkingMover(const std::string& word, const std::string& file);

// Writes "free" or "held" and a line end to "mover.ran", whole at once: whether the
// single-instance name `name` is free (Linux: whether nobody holds the lock file `lockFile`).
std::string NameProbeMover(const std::wstring& name, const std::string& lockFile);

// A mover that exists but cannot be started, and the system error its start gives.
struct UnstartableMover {
    std::string bytes;
    unsigned long error;
};
UnstartableMover BrokenMover();

}  // namespace testsupport
