// Trust in one CA file instead of the system store: the server's certificate must chain to
// one of the file's certificates, be meant for server authentication and carry the host's
// name. Used by the download handles on WinHTTP.
#pragma once

#include "platform/src/win32/winhttp_util.h"
// the Win32 headers first
#include <wincrypt.h>

#include <string>

namespace plat::win32 {

class ServerCaCheck {
public:
    ServerCaCheck() = default;
    ~ServerCaCheck();
    ServerCaCheck(const ServerCaCheck&) = delete;
    ServerCaCheck& operator=(const ServerCaCheck&) = delete;

    // Reads the PEM certificates of the file; false when it holds none.
    bool Load(const std::wstring& pemFile);

    // Waives the system store's verdict on the request's CA (WinHTTP still checks the name and
    // the dates); the caller then checks the server with Verify once WinHttpSendRequest has
    // returned, before it reads anything of the reply.
    static bool Arm(HINTERNET request);

    // Whether the server of a sent request passes the check.
    bool Verify(HINTERNET request, const std::wstring& host) const;

    // Whether the certificate chains to the file's CAs for server authentication and names
    // the host (the system's SSL policy for a server).
    bool Trusted(PCCERT_CONTEXT server, const std::wstring& host) const;

private:
    ::HCERTSTORE m_roots = nullptr;  // the system's type, not the layer's
};

}  // namespace plat::win32
