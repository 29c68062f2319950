// Trust in one CA file instead of the system store: the server's certificate must chain to
// one of the file's certificates. Used by the download handles on WinHTTP.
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

    // Arms the check on a request: the system's CA verdict is waived for it, and the server's
    // certificate is checked against the file before the request goes out; a request whose
    // server fails the check is closed (Failed() then tells).
    bool Arm(HINTERNET request);

    bool Failed() const { return m_failed; }

private:
    static void CALLBACK OnStatus(HINTERNET request, DWORD_PTR context, ::DWORD status, void*,
                                  ::DWORD);
    bool Trusted(PCCERT_CONTEXT server) const;

    HCERTSTORE m_roots = nullptr;
    bool m_failed = false;
};

}  // namespace plat::win32
