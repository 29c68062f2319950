// The update host for one test: a test CA and a server certificate made at run time, the
// host started on 127.0.0.1 with them, the CA written to a PEM file, and service.ini's update
// hosts and CA file pointing there (written into a temporary folder and put in force with
// SetServiceSettings). The settings before are restored at the end, so it can sit on top of
// a DevServer fixture.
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

namespace testsupport {

using devserver::TlsIdentity;

// A fresh CA with the given common name and a server certificate it signed.
inline TlsIdentity MakeTlsIdentity(const std::string& caName = "Brimla Test CA") {
    return devserver::MakeTlsIdentity(caName);
}

class UpdateHostFixture {
public:
    UpdateHostFixture();
    ~UpdateHostFixture();
    UpdateHostFixture(const UpdateHostFixture&) = delete;
    UpdateHostFixture& operator=(const UpdateHostFixture&) = delete;

    devserver::UpdateHost& host() { return *m_host; }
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

private:
    TempDir m_dir;
    TlsIdentity m_identity;
    std::unique_ptr<devserver::UpdateHost> m_host;
    std::string m_caFile;
    ServiceSettings m_previous;
    ServiceSettings m_settings;
    std::string m_iniPath;
};

}  // namespace testsupport
