// Installs the service's CA certificate (base64 text of its DER form, carried as the
// resource "CRT" 114) into the local machine's trusted root store, trusted there for server
// authentication and IKE only.
#pragma once

#include "kit/sstring.h"
#include "platform/types.h"

// The certificate resource.
inline constexpr char kCaCertResourceType[] = "crt";
constexpr plat::DWORD kCaCertResourceId = 114;

class CCertInstall {
public:
    // 1 the store already holds the certificate, 0 added, -1 failure with the error text (also
    // when the stored copy's usages could not be narrowed).
    int Install(const char* base64);
    // 1 when the machine's root store holds a certificate whose subject contains "VPN CA".
    int FindVpnCa(const SOUI::SStringW& unused);

    const SOUI::SStringW& GetErrorText() const { return m_strError; }

private:
    SOUI::SStringW m_strError;
};
