// The Windows test build only: the update host of a devserver program of its own (Linux:
// update_host_fixture.cpp; both: update_host_settings.cpp).
#ifdef _WIN32

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "common/md5.h"
#include "devserver/hex_bytes.h"
#include "platform/thread.h"
#include "support/update_host_fixture.h"

namespace testsupport {
namespace {

// Scaled milliseconds as the real ones the program waits.
Json::UInt RealMs(uint32_t scaledMs) {
    const auto real = plat::ScaledDuration(scaledMs);
    return static_cast<Json::UInt>(std::chrono::ceil<std::chrono::milliseconds>(real).count());
}

TlsIdentity IdentityOf(const Json::Value& reply) {
    return TlsIdentity{reply["ca"].asString(), reply["cert"].asString(), reply["key"].asString()};
}

}  // namespace

std::string RemoteUpdateHost::HostOf(const std::string& site) const {
    if (site == devserver::kSiteUpdate)
        return m_update;
    if (site == devserver::kSiteUpdateFallback)
        return m_fallback;
    throw std::invalid_argument("update host: no site " + site);
}

// In pieces: the control site takes posts of up to a mebibyte.
void RemoteUpdateHost::Put(const std::string& path, const std::string& bytes) {
    constexpr size_t kPiece = 256 * 1024;
    size_t at = 0;
    do {
        const size_t n = std::min(kPiece, bytes.size() - at);
        Json::Value body(Json::objectValue);
        body["path"] = path;
        body["bytes"] = devserver::ToHex(bytes.substr(at, n));
        at += n;
        body["more"] = at < bytes.size();
        m_control.Post("/update/put", body);
    } while (at < bytes.size());
}

void RemoteUpdateHost::Remove(const std::string& path) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    m_control.Post("/update/remove", body);
}

void RemoteUpdateHost::ClearContent() {
    m_control.Post("/update/clear");
}

void RemoteUpdateHost::SetFault(const std::string& path, const devserver::UpdateFault& fault) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    if (fault.status)
        body["status"] = *fault.status;
    if (fault.location)
        body["location"] = *fault.location;
    if (fault.truncateAfter)
        body["truncate_after"] = static_cast<Json::UInt64>(*fault.truncateAfter);
    body["no_length"] = fault.noLength;
    if (fault.delayMs != 0)
        body["delay_ms"] = RealMs(fault.delayMs);
    if (fault.stallAfter)
        body["stall_after"] = static_cast<Json::UInt64>(*fault.stallAfter);
    if (fault.stallMs != 0)
        body["stall_ms"] = RealMs(fault.stallMs);
    body["drop"] = fault.drop;
    if (fault.declareLength)
        body["declare_length"] = static_cast<Json::UInt64>(*fault.declareLength);
    body["endless"] = fault.endless;
    if (fault.trickleMs != 0)
        body["trickle_ms"] = RealMs(fault.trickleMs);
    body["times"] = fault.times;
    body["site"] = fault.site;
    m_control.Post("/update/fault", body);
}

void RemoteUpdateHost::ClearFault(const std::string& path) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    m_control.Post("/update/fault/clear", body);
}

void RemoteUpdateHost::ClearFaults() {
    m_control.Post("/update/fault/clear");
}

void RemoteUpdateHost::SetRefusing(const std::string& site, bool refusing) {
    Json::Value body(Json::objectValue);
    body["site"] = site;
    body["refusing"] = refusing;
    m_control.Post("/update/refusing", body);
}

// The program's own fixture puts its service addresses in force; the settings in force before
// it come back here with only the update hosts changed.
UpdateHostFixture::UpdateHostFixture()
    : m_outer(GetServiceSettings()),
      m_program(std::make_unique<DevServer>(std::vector<std::wstring>{L"--update-host"})) {
    m_previous = m_outer;
    m_host = std::make_unique<RemoteUpdateHost>(m_program->server().Control());
    const Json::Value hosts = m_program->server().Control().Post("/update/hosts");
    m_identity = IdentityOf(hosts);
    m_host->m_update = hosts["update"].asString();
    m_host->m_fallback = hosts["update_fallback"].asString();
    // A fresh host, as in-process: the program serves a list that offers nothing.
    m_host->ClearContent();
    m_host->Log().Clear();
    WriteFiles();
}

// The program's fixture puts back the settings before it, the ones before this fixture.
UpdateHostFixture::~UpdateHostFixture() {
    m_host.reset();
    m_program.reset();
}

void UpdateHostFixture::Publish(const std::vector<std::pair<std::string, std::string>>& files) {
    Json::Value list(Json::arrayValue);
    for (const auto& [path, content] : files) {
        m_host->Put("/files/" + path, content);
        Json::Value pair(Json::arrayValue);
        pair.append(path);
        pair.append(MD5(content).toString());
        list.append(pair);
    }
    Json::Value body(Json::objectValue);
    body["files"] = list;
    m_program->server().Control().Post("/update/list", body);
}

TlsIdentity UpdateHostFixture::MakeIdentity(const std::string& caName) const {
    Json::Value body(Json::objectValue);
    body["ca_name"] = caName;
    return IdentityOf(m_program->server().Control().Post("/update/identity", body));
}

}  // namespace testsupport

#endif  // _WIN32
