// A devserver on 127.0.0.1 for one test: started with the demo data set (or a given one),
// with a service.ini pointing at it written into a temporary folder and its settings put in
// force for the process (SetServiceSettings); the settings before are restored at the end.
//
//   testsupport::DevServer dev;
//   g_strApiHost = dev.ApiHostW().c_str();
//   dev.server().SetFault("/api/user/login", devserver::Fault::Status(500));
#pragma once

#include "devserver/data_set.h"

namespace testsupport {

// The shipped demo data set (devserver/data/demo.json).
devserver::DataSet DemoDataSet();

}  // namespace testsupport

#ifdef _WIN32
// Under Wine the devserver is the native program, outside the test process.
#include "support/devserver_process.h"
#else

#include <memory>
#include <string>

#include "common/service_settings.h"
#include "devserver/server.h"
#include "support/temp_dir.h"

namespace testsupport {

class DevServer {
public:
    explicit DevServer(devserver::DataSet data = DemoDataSet());
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    devserver::Server& server() { return *m_server; }
    devserver::Server* operator->() { return m_server.get(); }

    // The settings in force while the fixture lives (hosts pointing at the server).
    const ServiceSettings& settings() const { return m_settings; }
    // The written service.ini.
    const std::string& iniPath() const { return m_iniPath; }

    std::wstring ApiHostW() const;  // "127.0.0.1:port"
    std::wstring BackupHostW() const;
    // "http://127.0.0.1:port" + path on the API site.
    std::wstring ApiUrl(const std::string& path) const;
    std::wstring PublicIpUrlW() const;

private:
    TempDir m_dir;
    std::unique_ptr<devserver::Server> m_server;
    ServiceSettings m_previous;
    ServiceSettings m_settings;
    std::string m_iniPath;
};

}  // namespace testsupport

#endif  // _WIN32
