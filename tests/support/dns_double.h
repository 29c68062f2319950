// A DNS server of the tests' own, on 127.0.0.1 (an ephemeral UDP port), for the host-name
// lookups (platform/net_lookup.h; PlatformConfig::dnsServers names it). It answers the A
// queries by the pattern of the name's first label:
//   "now-<n>"        at once, with the address of n;
//   "late<ms>-<n>"   after <ms> real milliseconds, with the address of n;
//   "never-<n>"      never;
//   anything else    at once: no such name.
// The address of n (below 65,536) is the loopback address 127.1.<n / 256>.<n % 256>. Built on
// the platform's UDP socket, so the same server runs inside the test programs under Wine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/thread.h"

namespace testsupport {

class DnsDouble {
public:
    // Starts the server; throws std::runtime_error when it cannot bind.
    DnsDouble();
    // Stops it; answers still due are never sent.
    ~DnsDouble();
    DnsDouble(const DnsDouble&) = delete;
    DnsDouble& operator=(const DnsDouble&) = delete;

    // "127.0.0.1:<port>", the form PlatformConfig::dnsServers takes.
    std::string Servers() const;
    // Queries received so far.
    int Queries() const { return m_queries->load(); }

    // The name of pattern and n ("<pattern>-<n>.dns.test"), and the address of n.
    static std::string Name(const std::string& pattern, int n);
    static std::string AddressOf(int n);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<std::atomic<int>> m_queries;
    plat::ThreadHandle m_thread;
    uint16_t m_port = 0;
};

}  // namespace testsupport
