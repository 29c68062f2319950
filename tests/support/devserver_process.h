// The devserver for tests that run under Wine: the native devserver program (a Linux process
// outside the test process, named by BRIMLA_DEVSERVER) started on 127.0.0.1 with the demo data
// set, driven through its control site (devserver/control_site.h) and stopped with the fixture.
// It answers the calls the tests make of an in-process server, under the same names.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/service_settings.h"
#include "devserver/data_set.h"
#include "devserver/fault.h"
#include "devserver/request_log.h"
#include "devserver/service_state.h"
#include "devserver/sites.h"
#include "support/remote_push.h"

namespace Json {
class Value;
}

namespace testsupport {

// A POST of a JSON body to the control site; the JSON reply. Throws std::runtime_error.
class ControlChannel {
public:
    explicit ControlChannel(std::string host = {}) : m_host(std::move(host)) {}
    Json::Value Post(const std::string& path, const Json::Value& body) const;
    Json::Value Post(const std::string& path) const;

private:
    std::string m_host;  // "127.0.0.1:port"
};

class RemoteLog {
public:
    // `prefix` names another host's log posts ("/update": "/update/log" ...).
    explicit RemoteLog(const ControlChannel& control, std::string prefix = {})
        : m_control(control), m_prefix(std::move(prefix)) {}
    std::vector<devserver::LoggedRequest> All() const;
    std::vector<devserver::LoggedRequest> To(const std::string& path) const;
    void Clear();
    bool WaitFor(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;

private:
    const ControlChannel& m_control;
    std::string m_prefix;
};

class RemoteState {
public:
    explicit RemoteState(const ControlChannel& control) : m_control(control) {}
    std::string OpenSession(const std::string& username, const std::string& device);
    std::optional<devserver::Session> FindSession(const std::string& token) const;
    std::string SmsCode(const std::string& phone) const;
    std::vector<devserver::Connection> Connections() const;
    std::vector<devserver::ErrorReport> ErrorReports() const;
    void ClearErrorReports();
    // The data set read from the program, changed here and handed back whole (a change the
    // program makes in between is lost: call it while the client is idle).
    devserver::DataSet Data() const;
    void UpdateData(const std::function<void(devserver::DataSet&)>& change);

private:
    const ControlChannel& m_control;
};

// The running program: its addresses, as it printed them, and its control site.
class RemoteServer {
public:
    RemoteServer() : m_log(m_control), m_state(m_control), m_push(m_control, m_pushPort) {}

    std::string ApiHost() const { return m_apiHost; }
    std::string BackupHost() const { return m_backupHost; }
    std::string HostOf(const std::string& site) const;
    std::string PublicIpUrl() const { return m_publicIpUrl; }
    uint16_t PushPort() const { return m_pushPort; }

    void SetRefusing(const std::string& site, bool refusing);
    // Ends the service's sites (the control site stays until the fixture ends).
    void Stop();
    // A delay is taken in the scale in force now (the program runs on real time).
    void SetFault(const std::string& path, devserver::Fault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();

    RemoteLog& Log() { return m_log; }
    const RemoteLog& Log() const { return m_log; }
    std::string Unscramble(const std::string& hex) const;
    std::string UnscrambledField(const devserver::LoggedRequest& request,
                                 const std::string& key) const;
    RemoteState& State() { return m_state; }
    const RemoteState& State() const { return m_state; }
    RemotePush& Push() { return m_push; }
    const ControlChannel& Control() const { return m_control; }

private:
    friend class DevServer;
    ControlChannel m_control;
    std::string m_apiHost;
    std::string m_backupHost;
    std::string m_webHost;
    std::string m_publicIpUrl;
    uint16_t m_pushPort = 0;
    RemoteLog m_log;
    RemoteState m_state;
    RemotePush m_push;
};

class DevServer {
public:
    DevServer();
    // The program started with more arguments ("--update-host").
    explicit DevServer(std::vector<std::wstring> moreArguments);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    RemoteServer& server() { return m_server; }
    RemoteServer* operator->() { return &m_server; }

    // The settings in force while the fixture lives (hosts pointing at the server).
    const ServiceSettings& settings() const { return m_settings; }

    std::wstring ApiHostW() const;  // "127.0.0.1:port"
    std::wstring BackupHostW() const;
    // "http://127.0.0.1:port" + path on the API site.
    std::wstring ApiUrl(const std::string& path) const;
    std::wstring PublicIpUrlW() const;

    // The control site of the newest fixture alive, for the doubles that live in the program
    // (support/probe_responder.h); nullptr when none lives.
    static const ControlChannel* NewestControl();

private:
    void Launch(const char* program);
    void ReadAddresses();

    std::vector<std::wstring> m_moreArguments;
    // Our end of the program's standard input and output (a socket): closing it stops it.
    uintptr_t m_channel = 0;
    RemoteServer m_server;
    ServiceSettings m_previous;
    ServiceSettings m_settings;
    DevServer* m_older = nullptr;  // the newest fixture before this one
};

}  // namespace testsupport
