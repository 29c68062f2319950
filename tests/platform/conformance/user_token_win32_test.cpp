// The desktop user's rights read from real tokens (Wine's user is an administrator, its
// programs run with the full half of a split token): the decision of
// plat::autostart::DesktopUserCanElevate on this process's token, on its linked token (an
// impersonation token, as a caller without SeTcbPrivilege gets it, whose own linked token is
// then read), and on a copy that holds Administrators for deny only, as the elevated token of a
// Backup Operator holds none. The split tokens of a Backup Operator need a real Windows PC.
#ifdef _WIN32
#include "platform/src/win32/desktop_elevation_win32.h"

#include <gtest/gtest.h>

namespace conformance {
bool UnderWine();
}  // namespace conformance

namespace {

// A token handle closed at the end of the scope.
struct Token {
    HANDLE h = nullptr;
    ~Token() {
        if (h)
            ::CloseHandle(h);
    }
};

TEST(AutostartTokenConformance, TheTokenOfTheHighestRightsMustHoldAdministrators) {
    Token own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own.h));
    bool yes = false;
    EXPECT_EQ(0u, plat::win32::TokenCanElevate(own.h, &yes));
    EXPECT_TRUE(yes);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              plat::win32::TokenCanElevate(own.h, nullptr));

    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    const bool hasLinked =
        ::GetTokenInformation(own.h, TokenLinkedToken, &linked, sizeof(linked), &size) != FALSE;
    if (conformance::UnderWine()) {
        ASSERT_TRUE(hasLinked);
    }
    if (hasLinked) {
        Token other{linked.LinkedToken};
        TOKEN_TYPE kind = TokenPrimary;
        ASSERT_TRUE(::GetTokenInformation(other.h, TokenType, &kind, sizeof(kind), &size));
        EXPECT_EQ(TokenImpersonation, kind);
        yes = false;
        EXPECT_EQ(0u, plat::win32::TokenCanElevate(other.h, &yes));
        EXPECT_TRUE(yes);
    }

    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(administrators);
    ASSERT_TRUE(
        ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize));
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    Token restricted;
    ASSERT_TRUE(
        ::CreateRestrictedToken(own.h, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted.h));
    yes = true;
    EXPECT_EQ(0u, plat::win32::TokenCanElevate(restricted.h, &yes));
    EXPECT_FALSE(yes);
}

}  // namespace
#endif  // _WIN32
