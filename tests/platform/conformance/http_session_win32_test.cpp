// The Windows request object's session: it opens with the system's proxy settings and speaks
// TLS 1.2 and newer. (Wine's WinHTTP takes the automatic proxy for none at all, so a request
// through a proxy cannot be shown here; the Linux engine takes no proxy from anywhere:
// tests/platform/http_test.cpp.)
#ifdef _WIN32
#include <gtest/gtest.h>

#include "platform/src/win32/winhttp_util.h"

namespace {

TEST(HttpSessionConformance, SessionsSpeakTls12AndNewer) {
    const plat::win32::InternetHandle session(plat::win32::OpenSystemProxySession(L"conformance"));
    ASSERT_TRUE(session);
    const DWORD protocols = plat::win32::EnableModernTls(session.get());
    EXPECT_TRUE(protocols ==
                    (WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3) ||
                protocols == WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)
        << protocols;
}

}  // namespace
#endif
