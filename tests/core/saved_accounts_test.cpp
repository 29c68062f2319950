// The saved accounts of user.ini: the user list, the sealed password and the clear one an
// earlier version wrote, remembering and deleting.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "core/saved_password.h"
#include "core/split_text.h"
#include "core/user_account.h"
#include "support/core_harness.h"
#ifndef _WIN32
#include "support/old_form_seal.h"
#endif

namespace {

using SOUI::SStringW;

std::vector<std::wstring> Names(const std::vector<AccountInfo>& accounts) {
    std::vector<std::wstring> names;
    for (const AccountInfo& account : accounts)
        names.push_back(account.name.str());
    return names;
}

TEST(SplitText, PiecesBeforeEachSeparator) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> parts;
    };
    const Case cases[] = {
        {L"a|b|", {L"a", L"b"}},       {L"a|b", {L"a"}},      {L"", {}}, {L"|a|", {L"", L"a"}},
        {L"a||b|", {L"a", L"", L"b"}}, {L"no separator", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        std::vector<std::wstring> parts;
        for (const SStringW& part : SplitText(c.text, L"|"))
            parts.push_back(part.str());
        EXPECT_EQ(parts, c.parts);
    }
    EXPECT_TRUE(SplitText(L"a|b|", L"").empty());
}

class SavedAccounts : public testsupport::CoreTest {
protected:
    void WriteAccount(const std::string& name, const wchar_t* password, const wchar_t* remember,
                      const wchar_t* autoLogin) {
        if (password)
            WriteStoreValue(name, "PASS", password);
        WriteStoreValue(name, "BPASS", remember);
        WriteStoreValue(name, "AUTO", autoLogin);
    }
    std::string UserIni() const { return ReadProgramFile("user.ini"); }
    static bool Contains(const std::string& file, const std::string& plain) {
        return file.find(XorHexEncode(StoreKey(), plain)) != std::string::npos;
    }
};

TEST_F(SavedAccounts, UserListIsReadUpToTheLastSeparator) {
    struct Case {
        const wchar_t* users;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {L"ann|bob|", {L"ann", L"bob"}},
        {L"ann|bob", {L"ann"}},
        {L"", {}},
        {L"|ann|", {L"", L"ann"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.users)));
        WriteStoreValue("LOGIN", "USERS", c.users);
        const CUserAccount account;
        EXPECT_EQ(Names(account.GetAccounts()), c.names);
    }
}

TEST_F(SavedAccounts, SealedPasswordsRoundTrip) {
    for (const wchar_t* password : {L"demo1234", L"密码 with blanks", L"p\U0001F600ss", L"x"}) {
        const SStringW sealed = SealPassword(password);
        ASSERT_FALSE(sealed.IsEmpty());
        EXPECT_EQ(sealed.Find(kSealedPasswordMarker), 0);
        EXPECT_EQ(sealed.Find(password), -1);
        bool oldForm = true;
        EXPECT_EQ(OpenSavedPassword(sealed, &oldForm), password);
        EXPECT_FALSE(oldForm);
    }
    // Sealing twice gives different texts (a fresh nonce each time).
    EXPECT_NE(SealPassword(L"same"), SealPassword(L"same"));

    bool oldForm = false;
    EXPECT_EQ(OpenSavedPassword(L"clear text", &oldForm), L"clear text");
    EXPECT_TRUE(oldForm);
    EXPECT_EQ(OpenSavedPassword(L"", &oldForm), L"");
    EXPECT_FALSE(oldForm);
    // A changed or foreign sealed value opens to nothing, never to its text.
    const std::wstring marker = kSealedPasswordMarker;
    for (const std::wstring& bad : {marker + L"00FF", marker + L"zz", marker,
                                    SealPassword(L"demo1234").str().substr(0, 40)}) {
        EXPECT_EQ(OpenSavedPassword(SStringW(bad), &oldForm), L"");
        EXPECT_FALSE(oldForm);
    }
}

TEST_F(SavedAccounts, ClearPasswordsOfAnEarlierVersionAreSealedOrRemovedAtLoad) {
    WriteStoreValue("LOGIN", "USERS", L"kept|dropped|");
    WriteAccount("kept", L"secret-one", L"1", L"1");
    WriteAccount("dropped", L"secret-two", L"0", L"0");
    ASSERT_TRUE(Contains(UserIni(), "secret-one"));

    {
        const CUserAccount account;
        const std::vector<AccountInfo> accounts = account.GetAccounts();
        ASSERT_EQ(accounts.size(), 2u);
        // Read once as they were.
        EXPECT_EQ(accounts[0].password, L"secret-one");
        EXPECT_EQ(accounts[0].rememberPassword, 1);
        EXPECT_EQ(accounts[0].autoLogin, 1);
        EXPECT_EQ(accounts[1].password, L"secret-two");
        EXPECT_EQ(accounts[1].rememberPassword, 0);
    }
    // Rewritten at once: sealed where remembering is on, gone where it is off.
    const std::string file = UserIni();
    EXPECT_FALSE(Contains(file, "secret-one"));
    EXPECT_FALSE(Contains(file, "secret-two"));
    EXPECT_NE(StoreValue("kept", "PASS").Find(kSealedPasswordMarker), -1);
    EXPECT_EQ(StoreValue("dropped", "PASS"), L"\n");
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"kept|dropped|");

    const CUserAccount reloaded;
    const std::vector<AccountInfo> accounts = reloaded.GetAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].password, L"secret-one");
    EXPECT_EQ(accounts[1].password, L"");
}

// The earlier key-file form was the Linux backend's; the Windows one seals with DPAPI only.
#ifndef _WIN32
TEST_F(SavedAccounts, PasswordsSealedBesideTheProgramAreSealedAgainAtLoad) {
    // An earlier version sealed with a key in the program folder's state folder.
    const std::string plain = "secret-one";
    const std::vector<uint8_t> blob = testsupport::SealTheOldWay(
        m_dir.file("state"), std::vector<uint8_t>(plain.begin(), plain.end()));
    std::wstring old = kSealedPasswordMarker;
    for (const uint8_t byte : blob) {
        old += L"0123456789ABCDEF"[byte >> 4];
        old += L"0123456789ABCDEF"[byte & 0x0F];
    }
    WriteStoreValue("LOGIN", "USERS", L"kept|");
    WriteAccount("kept", old.c_str(), L"1", L"0");

    {
        const CUserAccount account;
        ASSERT_EQ(account.GetAccounts().size(), 1u);
        EXPECT_EQ(account.GetAccounts()[0].password, L"secret-one");  // read once as it was
    }
    const SStringW now = StoreValue("kept", "PASS");
    EXPECT_NE(now.Find(kSealedPasswordMarker), -1);
    EXPECT_EQ(now.Find(old.c_str()), -1);  // rewritten at once

    // The new form needs no key in the program folder.
    std::filesystem::remove(m_dir.path() / "state" / "machine.key");
    const CUserAccount reloaded;
    ASSERT_EQ(reloaded.GetAccounts().size(), 1u);
    EXPECT_EQ(reloaded.GetAccounts()[0].password, L"secret-one");
}
#endif

TEST_F(SavedAccounts, RememberMovesTheAccountToTheFront) {
    WriteStoreValue("LOGIN", "USERS", L"ann|bob|");
    WriteAccount("ann", nullptr, L"0", L"0");
    WriteAccount("bob", nullptr, L"0", L"0");
    WriteStoreValue("bob", "PROVICE", L"12");

    CUserAccount account;
    AccountInfo bob;
    bob.name = L"bob";
    bob.password = L"bob-pass";
    bob.rememberPassword = 1;
    account.RememberAccount(bob);

    EXPECT_EQ(Names(account.GetAccounts()), (std::vector<std::wstring>{L"bob", L"ann"}));
    EXPECT_EQ(account.UserName(), L"bob");
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"bob|ann|");
    EXPECT_EQ(CIniFile(L"config.dat").GetString(L"LOGIN", L"NAME", L""), L"bob");
    EXPECT_EQ(account.Province(), 12);  // read back for the current user
    EXPECT_EQ(StoreValue("ann", "PROVICE"), L"\n");

    // A new current user without a stored province gets the account part's number written.
    AccountInfo ann;
    ann.name = L"ann";
    account.RememberAccount(ann);
    EXPECT_EQ(StoreValue("ann", "PROVICE"), L"12");
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"ann|bob|");
}

TEST_F(SavedAccounts, DeletingAnAccountDeletesItsPassword) {
    CUserAccount account;
    for (const wchar_t* name : {L"ann", L"bob"}) {
        AccountInfo info;
        info.name = name;
        info.password = SStringW(name) + L"-pass";
        info.rememberPassword = 1;
        info.autoLogin = 1;
        account.RememberAccount(info);
    }
    ASSERT_NE(StoreValue("ann", "PASS"), L"\n");

    account.DeleteAccount(L"nobody");
    EXPECT_EQ(account.GetAccounts().size(), 2u);
    account.DeleteAccount(L"ANN");  // names match exactly
    EXPECT_EQ(account.GetAccounts().size(), 2u);

    account.DeleteAccount(L"ann");
    EXPECT_EQ(Names(account.GetAccounts()), (std::vector<std::wstring>{L"bob"}));
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"bob|");
    EXPECT_EQ(StoreValue("ann", "PASS"), L"\n");
    // The other entries of the deleted account stay; the other account keeps its password.
    EXPECT_EQ(StoreValue("ann", "AUTO"), L"1");
    EXPECT_NE(StoreValue("bob", "PASS"), L"\n");

    // Turning remembering off removes a stored password at the next save.
    AccountInfo bob;
    bob.name = L"bob";
    bob.password = L"bob-pass";
    account.RememberAccount(bob);
    EXPECT_EQ(StoreValue("bob", "PASS"), L"\n");
    EXPECT_EQ(StoreValue("bob", "BPASS"), L"0");
}

TEST_F(SavedAccounts, FacadeListsAndDeletes) {
    WriteStoreValue("LOGIN", "USERS", L"ann|bob|");
    CClientFacade* facade = CClientFacade::GetInstance();
    EXPECT_TRUE(facade->GetAccountList().empty());  // no controller yet

    Core();
    EXPECT_EQ(Names(facade->GetAccountList()), (std::vector<std::wstring>{L"ann", L"bob"}));
    facade->DeleteAccount(L"ann");
    EXPECT_EQ(Names(facade->GetAccountList()), (std::vector<std::wstring>{L"bob"}));
    EXPECT_EQ(facade->GetUserSession(), Core().GetUserSession());
}

}  // namespace
