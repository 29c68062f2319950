// A folder of a fuzz target's own, made once per run (in memory where /dev/shm is writable).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The folder's path with a trailing '/'; name tells the targets' folders apart.
inline std::string MakeScratchFolder(const char* name) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/brimla-" + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl + "/";
}

// Aborts when the condition does not hold: a fault the fuzzer reports.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
