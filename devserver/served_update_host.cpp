/*
 * Creates a fresh CA and server certificate, starts an update host with that certificate chain and
 * key, and publishes an update list with no files whose base URL is the primary update listener.
 * WriteCaBeside and Settings then give a client the CA file and both listener addresses.
 */
#include "devserver/served_update_host.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/text.h"

namespace devserver {

ServedUpdateHost::ServedUpdateHost()
    : m_identity(MakeTlsIdentity("Brimla Devserver CA")),
      m_host(UpdateHostOptions{m_identity.certPem + m_identity.caPem, m_identity.keyPem}) {
    m_host.Start();
    m_host.Put(kUpdateListPath,
               UpdateListXml("https://" + m_host.HostOf(kSiteUpdate) + "/files/", {}));
}

std::string ServedUpdateHost::WriteCaBeside(const std::string& iniPath) const {
    std::error_code error;
    // Each failure returns an empty string instead of throwing.
    const std::filesystem::path ini = std::filesystem::absolute(iniPath, error);
    if (error)
        return {};
    const std::filesystem::path caFile = ini.parent_path() / kUpdateCaFileName;
    std::ofstream file(caFile, std::ios::binary | std::ios::trunc);
    if (!file)
        return {};
    file << m_identity.caPem;
    if (!file.flush())
        return {};
    return caFile.string();
}

ServiceSettings ServedUpdateHost::Settings(ServiceSettings base, const std::string& caFile) const {
    base.updateHost = plat::Utf8ToWide(m_host.HostOf(kSiteUpdate));
    base.updateFallbackHost = plat::Utf8ToWide(m_host.HostOf(kSiteUpdateFallback));
    base.updateCaFile = plat::Utf8ToWide(caFile);
    return base;
}

}  // namespace devserver
