// A DNS server of the tests' own, on 127.0.0.1 (an ephemeral UDP port), for the host-name
// lookups (platform/net_lookup.h; PlatformConfig::dnsServers names it). It answers the A
// queries by the pattern of the name's first label:
//   "now-<n>"        at once, with the address of n;
//   "late<ms>-<n>"   after <ms> real milliseconds, with the address of n;
//   "never-<n>"      never;
//   "tc-<n>"         at once, truncated (TC): the addresses of n, n + 1, ... that fit in 512
//                    bytes of the 40 a whole answer holds;
//   "big-<n>"        at once, 40 addresses (n, n + 1, ...) in 670 bytes, without TC;
//   "chain-<n>"      at once, a chain of 20 aliases (CNAME) ending in the address of n, in
//                    more than 512 bytes, without TC;
//   anything else    at once: no such name.
// The address of n (below 65,536) is the loopback address 127.1.<n / 256>.<n % 256>. It listens
// on UDP only: a query over TCP to its port is refused. Built on the platform's UDP socket, so
// the same server runs inside the test programs under Wine.
//
// Its options give it the ways of real resolvers: a home router's forwarder (a limit of queries
// waiting for a slow upstream), a server that goes silent, a rate limit that refuses or drops,
// and search domains it never answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace testsupport {

class DnsDouble {
public:
    struct Options {
        // A forwarder's limit: at most this many queries waiting for their answer; one that
        // comes while as many wait is dropped, never answered (0: no limit).
        size_t maxWaiting = 0;
        // Every answer comes this many real milliseconds later (a forwarder's upstream), on top
        // of the name's own delay.
        int delayMs = 0;
        // Takes every query and answers none (a server that is there but silent).
        bool silent = false;
        // Answers its first this many queries as usual, then none (0: no such end).
        int silentAfter = 0;
        // A rate limit per client (a token bucket): at most this many queries a second once
        // `burst` are spent (0: no limit). A query past it is refused (REFUSED, at once) or,
        // unless `refusePastRate`, dropped.
        double perSecond = 0;
        int burst = 0;
        bool refusePastRate = false;
        // Names under these domains (a resolver's search domains) are never answered.
        std::vector<std::string> silentDomains;
        // Where it listens: a loopback address, and a port (0: any).
        std::string address = "127.0.0.1";
        uint16_t port = 0;
    };

    // Starts the server; throws std::runtime_error when it cannot bind.
    DnsDouble();
    explicit DnsDouble(const Options& options);
    // Stops it; answers still due are never sent.
    ~DnsDouble();
    DnsDouble(const DnsDouble&) = delete;
    DnsDouble& operator=(const DnsDouble&) = delete;

    // "<address>:<port>", the form PlatformConfig::dnsServers takes.
    std::string Servers() const;
    // Queries received so far; those dropped past the forwarder's limit or the rate, those
    // refused past the rate, and those that asked a name under a silent domain.
    int Queries() const;
    int Dropped() const;
    int Refused() const;
    int AskedInSilentDomains() const;

    // "127.0.0.1:<port>" of a UDP port nothing listens on (just released).
    static std::string UnreachableServer();

    // The name of pattern and n ("<pattern>-<n>.dns.test"), and the address of n.
    static std::string Name(const std::string& pattern, int n);
    static std::string AddressOf(int n);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    plat::ThreadHandle m_thread;
    uint16_t m_port = 0;
};

}  // namespace testsupport
