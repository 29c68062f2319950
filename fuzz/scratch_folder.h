// A folder of a fuzz target's own, made once per run (in memory where /dev/shm is writable).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The folder's path with a trailing '/'; name tells the targets' folders apart. The folder is
// removed when the program ends normally.
inline std::string MakeScratchFolder(const char* name) {
    static std::string made;  // one folder per program
    if (!made.empty())
        std::abort();
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    made = std::string(base) + "/brimla-" + name + "-XXXXXX";
    if (!mkdtemp(made.data()))
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made + "/";
}

// Aborts when the condition does not hold: a fault the fuzzer reports.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
