// The update host a devserver program serves beside the service (--update-host): a CA and a
// server certificate made at start, both listeners on 127.0.0.1, and an update list that offers
// no file, so a client's update check finds it up to date.
//
//   devserver::ServedUpdateHost updates;
//   const std::string caFile = updates.WriteCaBeside(iniPath);   // ".../update-ca.pem"
//   settings = updates.Settings(settings, caFile);
#pragma once

#include <string>

#include "common/service_settings.h"
#include "devserver/tls_identity.h"
#include "devserver/update_host.h"

namespace devserver {

inline constexpr char kUpdateCaFileName[] = "update-ca.pem";

class ServedUpdateHost {
public:
    // Makes the identity and starts the host. Throws std::runtime_error.
    ServedUpdateHost();
    ServedUpdateHost(const ServedUpdateHost&) = delete;
    ServedUpdateHost& operator=(const ServedUpdateHost&) = delete;

    const std::string& caPem() const { return m_identity.caPem; }
    const TlsIdentity& identity() const { return m_identity; }
    // The host itself, for the control site's posts.
    UpdateHost& host() { return m_host; }
    // "127.0.0.1:port" of a listener (kSiteUpdate, kSiteUpdateFallback).
    std::string HostOf(const std::string& site) const { return m_host.HostOf(site); }

    // Writes the CA's certificate as kUpdateCaFileName in the folder of `iniPath`; its absolute
    // path, or "" when it cannot be written.
    std::string WriteCaBeside(const std::string& iniPath) const;

    // `base` with the update host and its fallback here and the update CA file `caFile`.
    ServiceSettings Settings(ServiceSettings base, const std::string& caFile) const;

private:
    TlsIdentity m_identity;
    UpdateHost m_host;
};

}  // namespace devserver
