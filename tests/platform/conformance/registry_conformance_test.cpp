// Registry: the simulation here, the real registry there (a key of its own under HKCU).
#include <string>

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "tests/platform/conformance/conformance.h"

namespace {

class RegistryConformance : public conformance::Conformance {
protected:
    void TearDown() override {
        auto& reg = plat::Registry();
        // The subkey is deleted before its parent. Because TearDown also runs after a failed
        // ASSERT, whatever keys the test got as far as creating are removed.
        reg.DeleteKey(plat::kHkeyCurrentUser, m_path + L"\\Sub");
        reg.DeleteKey(plat::kHkeyCurrentUser, m_path);
        Conformance::TearDown();
    }

    const std::wstring m_path =
        L"Software\\BrimlaConformance" + std::to_wstring(plat::CurrentPid());
};

TEST_F(RegistryConformance, KeysAndValues) {
    auto& reg = plat::Registry();
    plat::HKEY key = 0;
    // Before the test creates the key it does not exist, so opening it must fail with
    // file-not-found.
    EXPECT_EQ(plat::kErrorFileNotFound,
              reg.OpenKey(plat::kHkeyCurrentUser, m_path, 0, plat::kKeyRead, &key));
    DWORD disposition = 0;
    ASSERT_EQ(0u, reg.CreateKey(plat::kHkeyCurrentUser, m_path, plat::kRegOptionNonVolatile,
                                plat::kKeyAllAccess, &key, &disposition));
    EXPECT_EQ(plat::kRegCreatedNewKey, disposition);

    EXPECT_EQ(0u, plat::RegSetString(key, L"Name", L"\u4e2d\u6587 text"));
    std::wstring text;
    // The value is read back as "name" although it was set as "Name", which checks that value
    // names match regardless of case.
    EXPECT_EQ(0u, plat::RegQueryString(key, L"name", &text));
    EXPECT_EQ(L"\u4e2d\u6587 text", text);

    // REG_SZ bytes are UTF-16LE with the NUL; too little room gives 234 and the size.
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_EQ(0u, reg.QueryValue(key, L"Name", &type, nullptr, &bytes));
    EXPECT_EQ(plat::kRegSz, type);
    // 16 bytes is seven UTF-16 units (two CJK characters, a space and "text") plus the NUL, at two
    // bytes each.
    EXPECT_EQ(16u, bytes);
    BYTE small[4];
    bytes = sizeof small;
    // The 4-byte buffer is too small, so the call returns more-data and still writes the full 16
    // bytes needed into bytes.
    EXPECT_EQ(plat::kErrorMoreData, reg.QueryValue(key, L"Name", &type, small, &bytes));
    EXPECT_EQ(16u, bytes);

    const DWORD one = 1;
    EXPECT_EQ(0u, reg.SetValue(key, L"Flag", plat::kRegDword, reinterpret_cast<const BYTE*>(&one),
                               sizeof one));
    // A DWORD value is not a string, so the string helper refuses it by type rather than by name.
    EXPECT_EQ(plat::kErrorUnsupportedType, plat::RegQueryString(key, L"Flag", &text));
    EXPECT_EQ(0u, reg.DeleteValue(key, L"Flag"));
    // A second delete of the same value finds nothing and returns file-not-found.
    EXPECT_EQ(plat::kErrorFileNotFound, reg.DeleteValue(key, L"Flag"));
    EXPECT_EQ(plat::kErrorFileNotFound, plat::RegQueryString(key, L"Flag", &text));

    plat::HKEY sub = 0;
    ASSERT_EQ(0u, reg.CreateKey(key, L"Sub", plat::kRegOptionVolatile, plat::kKeyAllAccess, &sub,
                                &disposition));
    EXPECT_EQ(plat::kRegCreatedNewKey, disposition);
    EXPECT_EQ(0u, reg.CloseKey(sub));
    // Creating a key that already exists opens it and reports that through disposition, even with
    // different options and read-only access.
    ASSERT_EQ(0u, reg.CreateKey(key, L"Sub", 0, plat::kKeyRead, &sub, &disposition));
    EXPECT_EQ(plat::kRegOpenedExistingKey, disposition);
    EXPECT_EQ(0u, reg.CloseKey(sub));
    EXPECT_EQ(0u, reg.CloseKey(key));

    // Reopening after every handle is closed shows that the non-volatile key persists.
    ASSERT_EQ(0u, reg.OpenKey(plat::kHkeyCurrentUser, m_path, 0, plat::kKeyRead, &key));
    EXPECT_EQ(0u, reg.CloseKey(key));
}

}  // namespace
