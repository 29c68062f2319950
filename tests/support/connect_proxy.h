// A tiny HTTP proxy for the tests, on 127.0.0.1 with an ephemeral port: it answers CONNECT
// requests to a loopback address (127.0.0.1 or localhost, any port) with a tunnel to it, records
// every request line it receives, and refuses anything else with 403, so nothing it is asked for
// leaves the machine.
//
//   testsupport::ConnectProxy proxy;
//   setenv("https_proxy", proxy.Url().c_str(), 1);
//   ... a download from https://127.0.0.1:port/...
//   proxy.Requests()   // {"CONNECT 127.0.0.1:port HTTP/1.1"}
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ConnectProxy {
public:
    ConnectProxy();
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:port"
    std::string Url() const;
    // The request lines received so far, in order.
    std::vector<std::string> Requests() const;

private:
    void Accept();
    void Serve(int client);
    void Relay(int a, int b);

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;  // under m_lock
    std::vector<std::thread> m_threads;   // under m_lock
    std::thread m_acceptor;
};

// The proxy variables of the environment (https_proxy, all_proxy, http_proxy, no_proxy, in
// both cases) as a test sets them, the others unset; the ones before come back at the end.
// Set while no other thread of the test runs a transfer.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::map<std::string, std::string>& values);
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace testsupport
