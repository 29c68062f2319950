// The in-process update host (Windows: update_host_process.cpp).
#ifndef _WIN32

#include "support/update_host_fixture.h"

#include <fstream>
#include <stdexcept>

#include "common/md5.h"
#include "devserver/service_ini.h"

namespace testsupport {
namespace {

std::wstring WidenAscii(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

UpdateHostFixture::UpdateHostFixture()
    : m_identity(MakeTlsIdentity()), m_previous(GetServiceSettings()) {
    m_host = std::make_unique<devserver::UpdateHost>(
        devserver::UpdateHostOptions{m_identity.certPem + m_identity.caPem, m_identity.keyPem});
    m_host->Start();
    WriteFiles();
}

UpdateHostFixture::~UpdateHostFixture() {
    m_host->Stop();
    SetServiceSettings(m_previous);
}

void UpdateHostFixture::WriteFiles() {
    m_caFile = m_dir.file("update-ca.pem");
    {
        std::ofstream out(m_caFile, std::ios::binary | std::ios::trunc);
        out << m_identity.caPem;
        if (!out.flush())
            throw std::runtime_error("update host fixture: cannot write " + m_caFile);
    }
    m_settings = m_previous;
    m_settings.updateHost = WidenAscii(m_host->HostOf(devserver::kSiteUpdate));
    m_settings.updateFallbackHost = WidenAscii(m_host->HostOf(devserver::kSiteUpdateFallback));
    m_settings.updateCaFile = WidenAscii(m_caFile);
    m_iniPath = m_dir.file("service.ini");
    if (!devserver::WriteServiceIni(m_iniPath, m_settings))
        throw std::runtime_error("update host fixture: cannot write " + m_iniPath);
    SetServiceSettings(m_settings);
}

void UpdateHostFixture::Publish(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<devserver::UpdateListFile> listed;
    for (const auto& [path, content] : files) {
        listed.push_back({path, MD5(content).toString()});
        m_host->Put("/files/" + path, content);
    }
    m_host->Put(devserver::kUpdateListPath,
                devserver::UpdateListXml(Url(devserver::kSiteUpdate, "/files/"), listed));
}

std::string UpdateHostFixture::Url(const std::string& site, const std::string& path) const {
    return "https://" + m_host->HostOf(site) + path;
}

std::wstring UpdateHostFixture::UrlW(const std::string& site, const std::string& path) const {
    return WidenAscii(Url(site, path));
}

TlsIdentity UpdateHostFixture::MakeIdentity(const std::string& caName) const {
    return devserver::MakeTlsIdentity(caName);
}

}  // namespace testsupport

#endif  // !_WIN32
