// The in-process update host (Windows: update_host_process.cpp; both: update_host_settings.cpp).
#ifndef _WIN32

#include "support/update_host_fixture.h"

#include "common/md5.h"

namespace testsupport {

// The identity and the settings in force are taken before the host exists. WriteFiles asks the
// host for its addresses, so it runs only after Start.
UpdateHostFixture::UpdateHostFixture()
    : m_identity(MakeTlsIdentity()), m_previous(GetServiceSettings()) {
    // The server gets the certificate chain, server certificate followed by CA, and the private
    // key.
    m_host = std::make_unique<devserver::UpdateHost>(
        devserver::UpdateHostOptions{m_identity.certPem + m_identity.caPem, m_identity.keyPem});
    m_host->Start();
    WriteFiles();
}

// The settings from before the fixture are put back after the host has stopped.
UpdateHostFixture::~UpdateHostFixture() {
    m_host->Stop();
    SetServiceSettings(m_previous);
}

// Each file is served under "/files/<path>" and listed with its MD5 digest. The list is then
// served at kUpdateListPath, with file URLs based on the update site's "/files/".
void UpdateHostFixture::Publish(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<devserver::UpdateListFile> listed;
    for (const auto& [path, content] : files) {
        listed.push_back({path, MD5(content).toString()});
        m_host->Put("/files/" + path, content);
    }
    m_host->Put(devserver::kUpdateListPath,
                devserver::UpdateListXml(Url(devserver::kSiteUpdate, "/files/"), listed));
}

TlsIdentity UpdateHostFixture::MakeIdentity(const std::string& caName) const {
    return devserver::MakeTlsIdentity(caName);
}

}  // namespace testsupport

#endif  // !_WIN32
