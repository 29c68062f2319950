// The update host for one test: a test CA and a server certificate made at run time, the
// host started on 127.0.0.1 with them, the CA written to a PEM file, and service.ini's update
// hosts and CA file pointing there (written into a temporary folder and put in force with
// SetServiceSettings). The settings before are restored at the end, so it can sit on top of
// a DevServer fixture. Under Windows the host lives in a devserver program of its own
// (tests/support/devserver_process.h) and is driven through its control site under the same
// names (RemoteUpdateHost).
//
//   testsupport::UpdateHostFixture update;
//   update.host().Put("/autoupdate.xml", list);
//   update.Url(devserver::kSiteUpdate, "/files/")   // "https://127.0.0.1:port/files/"
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/service_settings.h"
#include "devserver/tls_identity.h"
#include "devserver/update_host.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include "support/devserver_process.h"
#endif

namespace testsupport {

using devserver::TlsIdentity;

#ifndef _WIN32
// A fresh CA with the given common name and a server certificate it signed.
inline TlsIdentity MakeTlsIdentity(const std::string& caName = "Brimla Test CA") {
    return devserver::MakeTlsIdentity(caName);
}
#endif

#ifdef _WIN32
// The update host of a devserver program, through its control site.
class RemoteUpdateHost {
public:
    explicit RemoteUpdateHost(const ControlChannel& control)
        : m_control(control), m_log(control, "/update") {}

    std::string HostOf(const std::string& site) const;
    void Put(const std::string& path, const std::string& bytes);
    void Remove(const std::string& path);
    void ClearContent();
    // Delays and stalls are taken in the scale in force now (the program runs on real time).
    void SetFault(const std::string& path, const devserver::UpdateFault& fault);
    void ClearFault(const std::string& path);
    void ClearFaults();
    void SetRefusing(const std::string& site, bool refusing);
    RemoteLog& Log() { return m_log; }
    const RemoteLog& Log() const { return m_log; }

private:
    friend class UpdateHostFixture;
    const ControlChannel& m_control;
    RemoteLog m_log;
    std::string m_update;
    std::string m_fallback;
};
using UpdateHostObject = RemoteUpdateHost;
#else
using UpdateHostObject = devserver::UpdateHost;
#endif

class UpdateHostFixture {
public:
    UpdateHostFixture();
    ~UpdateHostFixture();
    UpdateHostFixture(const UpdateHostFixture&) = delete;
    UpdateHostFixture& operator=(const UpdateHostFixture&) = delete;

    UpdateHostObject& host() { return *m_host; }
    const TlsIdentity& identity() const { return m_identity; }
    // The PEM file of the test CA (service.ini's CA file).
    const std::string& caFile() const { return m_caFile; }
    const ServiceSettings& settings() const { return m_settings; }
    const std::string& iniPath() const { return m_iniPath; }

    // Serves each (path, content) under "/files/" of the update host and lists them all, with
    // their digests, in its "/autoupdate.xml".
    void Publish(const std::vector<std::pair<std::string, std::string>>& files);

    // "https://127.0.0.1:port" + path on a listener.
    std::string Url(const std::string& site, const std::string& path) const;
    std::wstring UrlW(const std::string& site, const std::string& path) const;

    // Another CA with the given common name and a server certificate it signed, made where the
    // host runs.
    TlsIdentity MakeIdentity(const std::string& caName) const;

private:
    void WriteFiles();

    TempDir m_dir;
#ifdef _WIN32
    ServiceSettings m_outer;  // before the program's fixture
    std::unique_ptr<DevServer> m_program;
#endif
    TlsIdentity m_identity;
    std::unique_ptr<UpdateHostObject> m_host;
    std::string m_caFile;
    ServiceSettings m_previous;
    ServiceSettings m_settings;
    std::string m_iniPath;
};

}  // namespace testsupport
