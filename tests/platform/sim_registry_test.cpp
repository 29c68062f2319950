/*
 * Tests the simulated registry on the calls the program makes: opening and creating keys, querying
 * and setting DWORD and string values, access checks, handle lifetime, and volatile keys across a
 * reboot. The tests use the SimTest fixture as is and check results both through plat::Registry()
 * and through controls in plat::sim::registry that read and alter the store by full HKLM or HKCU
 * path. Access depends on the fixture's elevation flag and on keys marked denied or with rights
 * withheld, so tests that change these set them again for each case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sim.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
using plat::HKEY;
namespace simreg = plat::sim::registry;

// kRasmanParams is relative to the HKLM hive for Open; kRasmanFull names the same key with its
// hive prefix, as the simulator controls address it.
constexpr wchar_t kRasmanParams[] = L"System\\CurrentControlSet\\Services\\Rasman\\Parameters";
constexpr wchar_t kRasmanFull[] = L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Opens with options 0; the result is the registry error code and key receives the handle.
DWORD Open(HKEY hive, const std::wstring& path, DWORD access, HKEY* key) {
    return plat::Registry().OpenKey(hive, path, 0, access, key);
}

// Offers exactly four bytes and discards the type read back, so the caller sees only the result
// and the value.
DWORD QueryDword(HKEY key, const std::wstring& name, DWORD* value) {
    DWORD bytes = sizeof(*value);
    DWORD type = 0;
    return plat::Registry().QueryValue(key, name, &type, reinterpret_cast<plat::BYTE*>(value),
                                       &bytes);
}

// Stores value as a four-byte DWORD.
DWORD SetDword(HKEY key, const std::wstring& name, DWORD value) {
    return plat::Registry().SetValue(key, name, plat::kRegDword,
                                     reinterpret_cast<const plat::BYTE*>(&value), sizeof(value));
}

using SimRegistry = simtest::SimTest;

TEST_F(SimRegistry, MissingValueGetsAVolatileSubkeyThenTheValue) {
    HKEY key = 0;
    ASSERT_EQ(0u, Open(plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyAllAccess, &key));
    DWORD value = 0;
    EXPECT_EQ(plat::kErrorFileNotFound, QueryDword(key, L"ProhibitIpSec", &value));

    HKEY sub = 0;
    DWORD disposition = 0;
    // Creates a volatile subkey that has the same name as the missing value.
    ASSERT_EQ(0u, plat::Registry().CreateKey(key, L"ProhibitIpSec", plat::kRegOptionVolatile,
                                             plat::kKeyAllAccess, &sub, &disposition));
    EXPECT_EQ(plat::kRegCreatedNewKey, disposition);
    EXPECT_EQ(0u, plat::Registry().CloseKey(sub));
    EXPECT_TRUE(simreg::IsVolatile(std::wstring(kRasmanFull) + L"\\ProhibitIpSec"));

    // A value named like the subkey lives beside it on the parent; the two are separate.
    ASSERT_EQ(0u, SetDword(key, L"ProhibitIpSec", 1));
    EXPECT_EQ(0u, QueryDword(key, L"prohibitipsec", &value));  // names ignore case
    EXPECT_EQ(1u, value);
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kRasmanFull, L"ProhibitIpSec"));
    EXPECT_EQ(0u, plat::Registry().CloseKey(key));

    // Reboot removes the volatile subkey but keeps the value set on the persistent parent.
    plat::sim::Reboot();
    EXPECT_FALSE(simreg::KeyExists(std::wstring(kRasmanFull) + L"\\ProhibitIpSec"));
    EXPECT_EQ(L"dword:1", simreg::GetValueText(kRasmanFull, L"ProhibitIpSec"));
}

TEST_F(SimRegistry, QuerySizeProtocol) {
    simreg::SetString(L"HKCU\\Software\\Test", L"Name", L"abc");
    HKEY key = 0;
    // Both the hive and the path are given in lower case and must still match the key that was
    // set.
    ASSERT_EQ(0u, Open(plat::kHkeyCurrentUser, L"software\\test", plat::kKeyRead, &key));
    DWORD type = 0;
    DWORD bytes = 0;
    // With null data the query succeeds and reports the type and the byte count.
    EXPECT_EQ(0u, plat::Registry().QueryValue(key, L"Name", &type, nullptr, &bytes));
    EXPECT_EQ(plat::kRegSz, type);
    EXPECT_EQ(8u, bytes);  // three UTF-16 units and the NUL
    plat::BYTE small[4] = {};
    bytes = sizeof(small);
    // A 4-byte buffer is too small: kErrorMoreData, with bytes set to the 8 needed.
    EXPECT_EQ(plat::kErrorMoreData,
              plat::Registry().QueryValue(key, L"Name", &type, small, &bytes));
    EXPECT_EQ(8u, bytes);
    plat::BYTE data[8] = {};
    EXPECT_EQ(0u, plat::Registry().QueryValue(key, L"Name", &type, data, &bytes));
    // Little-endian UTF-16 code units followed by a NUL unit.
    const plat::BYTE expected[8] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, data, sizeof(data)));
}

TEST_F(SimRegistry, StringHelpersSpeakUtf16) {
    HKEY key = 0;
    ASSERT_EQ(0u, Open(plat::kHkeyCurrentUser, kRunKey, plat::kKeyAllAccess, &key));
    // A quoted path with CJK characters, a space and an emoji outside the Basic Multilingual
    // Plane.
    const std::wstring path = L"\"/opt/程序 目录/brimla\" \U0001F600";
    ASSERT_EQ(0u, plat::RegSetString(key, L"brimla", path));
    DWORD bytes = 0;
    // Type and data may both be null; only the size is asked for.
    ASSERT_EQ(0u, plat::Registry().QueryValue(key, L"brimla", nullptr, nullptr, &bytes));
    EXPECT_EQ(2u * (path.size() + 1 + 1), bytes);  // the emoji takes two units
    std::wstring back;
    // The name is read back in upper case and the text must come back unchanged.
    ASSERT_EQ(0u, plat::RegQueryString(key, L"BRIMLA", &back));
    EXPECT_EQ(path, back);
    ASSERT_EQ(0u, SetDword(key, L"number", 3));
    // A DWORD value cannot be read as a string.
    EXPECT_EQ(plat::kErrorUnsupportedType, plat::RegQueryString(key, L"number", &back));
    EXPECT_EQ(0u, plat::Registry().DeleteValue(key, L"brimla"));
    EXPECT_EQ(plat::kErrorFileNotFound, plat::RegQueryString(key, L"brimla", &back));
    // Deleting the same value a second time reports it as not found.
    EXPECT_EQ(plat::kErrorFileNotFound, plat::Registry().DeleteValue(key, L"brimla"));
}

TEST_F(SimRegistry, AccessRules) {
    struct Case {
        const char* name;
        HKEY hive;
        const wchar_t* path;
        DWORD access;
        bool elevated;
        bool denyRasman;
        DWORD expected;
    };
    const Case cases[] = {
        {"machine key, full access", plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyAllAccess,
         true, false, 0},
        {"machine key, not elevated", plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyAllAccess,
         false, false, plat::kErrorAccessDenied},
        {"machine key, read only", plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyRead, false,
         false, 0},
        {"user key, not elevated", plat::kHkeyCurrentUser, kRunKey, plat::kKeyAllAccess, false,
         false, 0},
        {"denied key", plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyRead, true, true,
         plat::kErrorAccessDenied},
        {"below a denied key", plat::kHkeyLocalMachine,
         L"System\\CurrentControlSet\\Services\\Rasman", plat::kKeyRead, true, true, 0},
        {"missing key", plat::kHkeyLocalMachine, L"Software\\Nothing\\Here", plat::kKeyRead, true,
         false, plat::kErrorFileNotFound},
    };
    // Each case sets elevation and the deny mark on Parameters again, so an earlier case leaves
    // nothing behind.
    for (const Case& c : cases) {
        SetElevated(c.elevated);
        simreg::Deny(L"HKLM\\System\\CurrentControlSet\\Services\\Rasman\\Parameters",
                     c.denyRasman);
        HKEY key = 0;
        EXPECT_EQ(c.expected, Open(c.hive, c.path, c.access, &key)) << c.name;
        // Closes only the keys that opened.
        if (key != 0)
            plat::Registry().CloseKey(key);
    }
    SetElevated(true);
    // Denying the parent Rasman key also refuses opening its Parameters child, while the denied
    // child earlier left the parent readable.
    simreg::Deny(L"HKLM\\System\\CurrentControlSet\\Services\\Rasman", true);
    HKEY key = 0;
    EXPECT_EQ(plat::kErrorAccessDenied,
              Open(plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyRead, &key));
}

// A key that withholds a right refuses every request that holds it, a generic one too: read
// asks for the query rights, write for the set and create rights, all for every right.
TEST_F(SimRegistry, WithheldRightsRefuseTheGenericRightsThatHoldThem) {
    // Generic read, write and all access bits, as the case names call them.
    constexpr DWORD kGenericRead = 0x80000000;
    constexpr DWORD kGenericWrite = 0x40000000;
    constexpr DWORD kGenericAll = 0x10000000;
    const struct {
        const char* name;
        DWORD withheld;
        DWORD access;
        DWORD expected;
    } cases[] = {
        {"set withheld, generic write", plat::kKeySetValue, kGenericWrite,
         plat::kErrorAccessDenied},
        {"set withheld, generic all", plat::kKeySetValue, kGenericAll, plat::kErrorAccessDenied},
        {"set withheld, generic read", plat::kKeySetValue, kGenericRead, 0},
        {"query withheld, generic read", plat::kKeyQueryValue, kGenericRead,
         plat::kErrorAccessDenied},
        {"query withheld, generic write", plat::kKeyQueryValue, kGenericWrite, 0},
        {"query withheld, the set right alone", plat::kKeyQueryValue, plat::kKeySetValue, 0},
    };
    SetElevated(true);
    // Withholds one right on Parameters per case and opens with the requested access.
    for (const auto& c : cases) {
        simreg::WithholdRights(kRasmanFull, c.withheld);
        HKEY key = 0;
        EXPECT_EQ(c.expected, Open(plat::kHkeyLocalMachine, kRasmanParams, c.access, &key))
            << c.name;
        if (key != 0)
            plat::Registry().CloseKey(key);
    }
    // Clears the withheld rights.
    simreg::WithholdRights(kRasmanFull, 0);
}

TEST_F(SimRegistry, HandleRightsAndLifetime) {
    HKEY key = 0;
    ASSERT_EQ(0u, Open(plat::kHkeyLocalMachine, kRasmanParams, plat::kKeyRead, &key));
    // A handle opened read-only refuses both setting a value and creating a subkey.
    EXPECT_EQ(plat::kErrorAccessDenied, SetDword(key, L"ProhibitIpSec", 1));
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::Registry().CreateKey(key, L"Sub", 0, plat::kKeyAllAccess, &key, nullptr));
    // Removing the key under an open handle leaves the handle open: queries fail with
    // kErrorKeyDeleted, yet closing succeeds.
    EXPECT_TRUE(simreg::RemoveKey(kRasmanFull));
    DWORD value = 0;
    EXPECT_EQ(plat::kErrorKeyDeleted, QueryDword(key, L"ProhibitIpSec", &value));
    EXPECT_EQ(0u, plat::Registry().CloseKey(key));
    // Once closed, the handle is invalid for closing and querying alike.
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::Registry().CloseKey(key));
    EXPECT_EQ(plat::kErrorInvalidHandle, QueryDword(key, L"ProhibitIpSec", &value));
}

TEST_F(SimRegistry, CreateRulesForVolatileAndDeletes) {
    HKEY vol = 0;
    ASSERT_EQ(0u, plat::Registry().CreateKey(plat::kHkeyCurrentUser, L"Software\\Vol",
                                             plat::kRegOptionVolatile, plat::kKeyAllAccess, &vol,
                                             nullptr));
    HKEY child = 0;
    // A non-volatile child under a volatile key is refused, and no key is created.
    EXPECT_EQ(plat::kErrorChildMustBeVolatile,
              plat::Registry().CreateKey(vol, L"Child", plat::kRegOptionNonVolatile,
                                         plat::kKeyAllAccess, &child, nullptr));
    EXPECT_FALSE(simreg::KeyExists(L"HKCU\\Software\\Vol\\Child"));
    DWORD disposition = 0;
    ASSERT_EQ(0u, plat::Registry().CreateKey(vol, L"Child", plat::kRegOptionVolatile,
                                             plat::kKeyAllAccess, &child, &disposition));
    EXPECT_EQ(plat::kRegCreatedNewKey, disposition);
    // Creating an existing key under a name that differs only in case opens it and reports
    // kRegOpenedExistingKey.
    ASSERT_EQ(0u, plat::Registry().CreateKey(vol, L"child", plat::kRegOptionVolatile,
                                             plat::kKeyAllAccess, &child, &disposition));
    EXPECT_EQ(plat::kRegOpenedExistingKey, disposition);
    // Deleting a key that still has a child is refused with access denied.
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::Registry().DeleteKey(plat::kHkeyCurrentUser, L"Software\\Vol"));
    EXPECT_EQ(0u, plat::Registry().DeleteKey(vol, L"Child"));
    EXPECT_EQ(plat::kErrorFileNotFound, plat::Registry().DeleteKey(vol, L"Child"));

    // When not elevated, creating under HKLM is refused even for read access, and no key is left
    // behind.
    SetElevated(false);
    HKEY denied = 0;
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::Registry().CreateKey(plat::kHkeyLocalMachine, L"Software\\New", 0,
                                         plat::kKeyRead, &denied, nullptr));
    EXPECT_FALSE(simreg::KeyExists(L"HKLM\\Software\\New"));
}

}  // namespace
