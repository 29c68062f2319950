// Test programs reach their own servers on the loopback directly, whatever proxy the machine
// that runs them names in its environment: the loopback names join no_proxy before anything
// runs, and the programs a test starts inherit them. A test of the proxy itself sets its own.
#include <cstdlib>
#include <string>

namespace {

const bool g_loopbackDirect = [] {
    const char* current = std::getenv("no_proxy");
    if (!current || !*current)
        current = std::getenv("NO_PROXY");
    std::string hosts = current ? current : "";
    if (!hosts.empty())
        hosts += ",";
    hosts += "127.0.0.1,localhost,::1";
    ::setenv("no_proxy", hosts.c_str(), 1);
    ::setenv("NO_PROXY", hosts.c_str(), 1);
    return true;
}();

}  // namespace
