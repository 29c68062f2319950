// What the update-host fixture does alike on both platforms: the CA file, the settings that
// point at the host, and its URLs.
#include <fstream>
#include <stdexcept>

#include "support/update_host_fixture.h"

#ifndef _WIN32
#include "devserver/service_ini.h"
#endif

namespace testsupport {
namespace {

std::wstring WidenAscii(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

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
#ifndef _WIN32
    m_iniPath = m_dir.file("service.ini");
    if (!devserver::WriteServiceIni(m_iniPath, m_settings))
        throw std::runtime_error("update host fixture: cannot write " + m_iniPath);
#endif
    // Under Windows no service.ini: the program's writer needs the server in the process.
    SetServiceSettings(m_settings);
}

std::string UpdateHostFixture::Url(const std::string& site, const std::string& path) const {
    return "https://" + m_host->HostOf(site) + path;
}

std::wstring UpdateHostFixture::UrlW(const std::string& site, const std::string& path) const {
    return WidenAscii(Url(site, path));
}

}  // namespace testsupport
