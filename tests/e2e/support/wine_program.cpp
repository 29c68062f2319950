/*
 * Reads the Wine run settings from the environment and adapts what the tests hand to the client:
 * the executable's name, Linux paths as Wine drive paths, and loopback URLs. Each helper reads the
 * environment again on every call.
 */
#include "e2e/support/wine_program.h"

#include <cstdlib>

namespace e2e {

namespace {

// An unset variable reads as empty, so unset and empty mean the same.
std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<WineProgram> WineProgramFromEnvironment() {
    WineProgram wine;
    wine.programDir = FromEnvironment("E2E_WINE_PROGRAM");
    if (wine.programDir.empty())
        return std::nullopt;
    wine.doublesDir = FromEnvironment("E2E_WINE_DOUBLES");
    wine.relay = FromEnvironment("E2E_WINE_RELAY");
    return wine;
}

bool UnderWine() {
    return !FromEnvironment("E2E_WINE_PROGRAM").empty();
}

std::string ProgramName() {
    return UnderWine() ? "brimla.exe" : "brimla";
}

std::string WinePath(const std::string& linuxPath) {
    // Example: "/tmp/x" gives "Z:\tmp\x".
    std::string path = "Z:" + linuxPath;
    for (char& ch : path)
        if (ch == '/')
            ch = '\\';
    return path;
}

std::string LoopbackUrlForClient(const std::string& url) {
    static const std::string kAddress = "://127.0.0.1:";
    std::string named = url;
    const size_t at = named.find(kAddress);
    if (UnderWine() && at != std::string::npos)
        named.replace(at, kAddress.size(), "://localhost:");
    return named;
}

}  // namespace e2e
