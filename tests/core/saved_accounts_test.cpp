// The saved accounts of user.ini: the user list, the sealed password and the clear one an
// earlier version wrote, remembering and deleting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "common/encoded_ini_file.h"
#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "core/saved_password.h"
#include "core/split_text.h"
#include "core/user_account.h"
#include "platform/config.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "support/core_harness.h"
#ifndef _WIN32
#include "support/keyring_session.h"
#endif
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
public:
    void WriteAccount(const std::string& name, const wchar_t* password, const wchar_t* remember,
                      const wchar_t* autoLogin) {
        if (password)
            WriteStoreValue(name, "PASS", password);
        WriteStoreValue(name, "BPASS", remember);
        WriteStoreValue(name, "AUTO", autoLogin);
    }
    std::string UserIni() const { return ReadProgramFile("user.ini"); }
    // Runs `work` with the user's data folder (the data-protection key) named `folder`.
    template <typename Work>
    auto WithUserData(const std::string& folder, Work work) const {
        const plat::PlatformConfig saved = plat::Config();
        plat::PlatformConfig config = saved;
        config.userDataDir = m_dir.file(folder);
        plat::SetConfig(config);
        auto result = work();
        plat::SetConfig(saved);
        return result;
    }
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
        CUserAccount account;
        account.LoadAccounts();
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
        CUserAccount account;
        account.LoadAccounts();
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

    CUserAccount reloaded;
    reloaded.LoadAccounts();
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
        CUserAccount account;
        account.LoadAccounts();
        ASSERT_EQ(account.GetAccounts().size(), 1u);
        EXPECT_EQ(account.GetAccounts()[0].password, L"secret-one");  // read once as it was
    }
    const SStringW now = StoreValue("kept", "PASS");
    EXPECT_NE(now.Find(kSealedPasswordMarker), -1);
    EXPECT_EQ(now.Find(old.c_str()), -1);  // rewritten at once

    // The new form needs no key in the program folder.
    std::filesystem::remove(m_dir.path() / "state" / "machine.key");
    CUserAccount reloaded;
    reloaded.LoadAccounts();
    ASSERT_EQ(reloaded.GetAccounts().size(), 1u);
    EXPECT_EQ(reloaded.GetAccounts()[0].password, L"secret-one");
}
#endif

// --- Sealed passwords that do not open this run --------------------------------------------

// A sealed value of the password that does not open in this run: on Windows a DPAPI blob
// changed in its last byte (its signature no longer matches), elsewhere one sealed with the
// data-protection key of another data folder (as if the user's keyring or key file were away).
SStringW SealedElsewhere(const SavedAccounts& test, const wchar_t* password) {
#ifdef _WIN32
    (void)test;
    std::wstring text = SealPassword(password).str();
    if (!text.empty())
        text.back() = text.back() == L'0' ? L'1' : L'0';
    return SStringW(text);
#else
    return test.WithUserData("elsewhere", [password] { return SealPassword(password); });
#endif
}

TEST_F(SavedAccounts, ASealedPasswordThatDoesNotOpenIsKeptAndLoggedOnce) {
    const SStringW annSealed = SealedElsewhere(*this, L"ann-pass");
    const SStringW bobSealed = SealedElsewhere(*this, L"bob-pass");
    ASSERT_FALSE(annSealed.IsEmpty());
    WriteStoreValue("LOGIN", "USERS", L"ann|bob|carl|");
    WriteAccount("ann", annSealed.c_str(), L"1", L"1");
    WriteAccount("bob", bobSealed.c_str(), L"1", L"0");
    // In the clear, as an earlier version wrote it: the load writes the accounts again at once.
    WriteAccount("carl", L"carl-pass", L"1", L"0");

    plat::LogCapture log;
    CUserAccount account;
    account.LoadAccounts();
    const std::vector<AccountInfo> accounts = account.GetAccounts();
    ASSERT_EQ(accounts.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(accounts[i].password, L"") << "shown with an empty password field";
        EXPECT_EQ(accounts[i].rememberPassword, 1);
    }
    EXPECT_EQ(accounts[0].autoLogin, 1);
    EXPECT_EQ(accounts[2].password, L"carl-pass");
    EXPECT_EQ(log.Count(L"无法解开"), 1u)
        << "one line for the load, whatever the number of entries";
    EXPECT_TRUE(log.Contains(L"2 个保存的密码"));
    EXPECT_EQ(StoreValue("ann", "PASS"), annSealed) << "the at-load rewrite keeps it";
    EXPECT_EQ(StoreValue("bob", "PASS"), bobSealed);
    EXPECT_NE(StoreValue("carl", "PASS").Find(kSealedPasswordMarker), -1);

    // Another account's log-in and a plain save leave them as they are.
    account.RememberAccount(Account(L"dave", L"dave-pass"));
    account.SaveAccounts();
    EXPECT_EQ(StoreValue("ann", "PASS"), annSealed);
    EXPECT_EQ(StoreValue("bob", "PASS"), bobSealed);
    EXPECT_EQ(StoreValue("LOGIN", "USERS"), L"dave|ann|bob|carl|");

    // What the user does with the account itself replaces or drops it.
    account.RememberAccount(Account(L"ann", L"ann-new"));
    bool oldForm = false;
    EXPECT_EQ(OpenSavedPassword(StoreValue("ann", "PASS"), &oldForm), L"ann-new");
    account.RememberAccount(Account(L"bob", L"bob-pass", /*remember=*/0));
    EXPECT_EQ(StoreValue("bob", "PASS"), L"\n");
    account.RememberAccount(Account(L"dave", L"dave-pass"));
    EXPECT_NE(StoreValue("ann", "PASS"), L"\n") << "the replaced one is an ordinary entry now";
}

TEST_F(SavedAccounts, DeletingAnAccountDeletesAPasswordThatDidNotOpen) {
    WriteStoreValue("LOGIN", "USERS", L"ann|bob|");
    WriteAccount("ann", SealedElsewhere(*this, L"ann-pass").c_str(), L"1", L"0");
    WriteAccount("bob", nullptr, L"0", L"0");
    CUserAccount account;
    account.LoadAccounts();
    account.DeleteAccount(L"ann");
    EXPECT_EQ(StoreValue("ann", "PASS"), L"\n");
}

TEST_F(SavedAccounts, OpeningTellsAFailureFromNoPassword) {
    const std::wstring marker = kSealedPasswordMarker;
    const struct {
        const char* what;
        std::wstring stored;
        bool unopened;
    } rows[] = {
        {"no value", L"", false},
        {"clear text of an earlier version", L"clear", false},
        {"sealed here", SealPassword(L"pass").str(), false},
        {"sealed elsewhere", SealedElsewhere(*this, L"pass").str(), true},
        {"not hexadecimal", marker + L"zz", true},
        {"cut short", SealPassword(L"pass").str().substr(0, 40), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bool oldForm = false;
        SStringW why = L"stale";
        OpenSavedPassword(SStringW(row.stored), &oldForm, &why);
        EXPECT_EQ(!why.IsEmpty(), row.unopened) << plat::WideToUtf8(why.str());
    }
}

#ifndef _WIN32
// The key away for one run (another data folder, as a keyring that did not answer) and back
// for the next: the password saved before comes back; what was saved meanwhile stays too.
TEST_F(SavedAccounts, APasswordComesBackWhenItsKeyIsBack) {
    {
        CUserAccount account;
        account.LoadAccounts();
        account.RememberAccount(Account(L"ann", L"ann-pass", 1, 1));
    }
    WithUserData("away", [] {
        CUserAccount account;
        account.LoadAccounts();
        EXPECT_EQ(account.GetAccounts().at(0).password, L"");
        account.RememberAccount(Account(L"bob", L"bob-pass"));
        return 0;
    });
    CUserAccount account;
    account.LoadAccounts();
    const std::vector<AccountInfo> accounts = account.GetAccounts();
    ASSERT_EQ(Names(accounts), (std::vector<std::wstring>{L"bob", L"ann"}));
    EXPECT_EQ(accounts[1].password, L"ann-pass");
    EXPECT_EQ(accounts[1].autoLogin, 1);
    EXPECT_EQ(accounts[0].password, L"") << "sealed with the other key: kept, not opened";
    EXPECT_NE(StoreValue("bob", "PASS"), L"\n");
}

// The desktop's keyring away for one run and back for the next. The runs with the keyring
// are this binary again in a private session (its own bus and keyring daemon, kept in one
// folder); the run without it is the test itself, with no secret service.
constexpr char kSessionRole[] = "BRIMLA_ACCOUNTS_SESSION_ROLE";
constexpr char kSessionFolder[] = "BRIMLA_ACCOUNTS_SESSION_FOLDER";

TEST(SavedAccountsInSession, DISABLED_Run) {
    const char* role = std::getenv(kSessionRole);
    const char* folder = std::getenv(kSessionFolder);
    if (!role || !folder)
        GTEST_SKIP() << "run by SavedAccounts.APasswordSealedWithTheKeyringComesBackWithIt only";
    const std::string dir = folder;
    plat::PlatformConfig config = plat::Config();
    config.simDir = dir + "/state";
    config.exePathOverride = dir + "/Brimla";
    config.userDataDir = dir + "/user-data";
    config.secretService = true;
    plat::SetConfig(config);
    CUserAccount account;
    account.LoadAccounts();
    if (std::string(role) == "save") {
        AccountInfo ann;
        ann.name = L"ann";
        ann.password = L"ann-pass";
        ann.rememberPassword = 1;
        account.RememberAccount(ann);
        // Sealed with the keyring's key (the blob's first byte names it).
        const SStringW stored =
            CEncodedIniFile(kUserIniFileName, StoreKey()).Read(L"", "ann", "PASS");
        EXPECT_EQ(stored.str().substr(std::wcslen(kSealedPasswordMarker), 2), L"03");
    } else {
        const std::vector<AccountInfo> accounts = account.GetAccounts();
        ASSERT_EQ(Names(accounts), (std::vector<std::wstring>{L"bob", L"ann"}));
        EXPECT_EQ(accounts[1].password, L"ann-pass") << "back with the keyring";
        EXPECT_EQ(accounts[0].password, L"bob-pass");
    }
}

TEST_F(SavedAccounts, APasswordSealedWithTheKeyringComesBackWithIt) {
    ASSERT_TRUE(testsupport::KeyringSessionAvailable())
        << "scripts/install-deps installs dbus-daemon and gnome-keyring";
    const std::string home = m_dir.file("session");
    const std::vector<std::pair<std::string, std::string>> env = {
        {kSessionFolder, m_dir.path().string()}};
    auto inSession = [&](const char* role) {
        auto withRole = env;
        withRole.emplace_back(kSessionRole, role);
        return testsupport::RunInKeyringSession(home, "SavedAccountsInSession.DISABLED_Run",
                                                withRole);
    };
    ASSERT_EQ(inSession("save"), 0u);
    const SStringW sealed = StoreValue("ann", "PASS");

    // This run: no keyring.
    {
        plat::LogCapture log;
        CUserAccount account;
        account.LoadAccounts();
        ASSERT_EQ(account.GetAccounts().size(), 1u);
        EXPECT_EQ(account.GetAccounts()[0].password, L"");
        EXPECT_TRUE(log.Contains(L"数据保护密钥本次无法读取"));
        account.RememberAccount(Account(L"bob", L"bob-pass"));
    }
    EXPECT_EQ(StoreValue("ann", "PASS"), sealed);

    EXPECT_EQ(inSession("back"), 0u);
}
#endif

TEST_F(SavedAccounts, RememberMovesTheAccountToTheFront) {
    WriteStoreValue("LOGIN", "USERS", L"ann|bob|");
    WriteAccount("ann", nullptr, L"0", L"0");
    WriteAccount("bob", nullptr, L"0", L"0");
    WriteStoreValue("bob", "PROVICE", L"12");

    CUserAccount account;
    account.LoadAccounts();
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

// A Western (437 and 1252) or Russian (866 and 1251) system has an OEM code page that is not
// its ANSI one: an account with a non-ASCII name still comes back under its own name, with its
// password. On Windows the code pages are the system's, not the configuration's (the simulated
// system's): there the test runs once more in an English locale, and a name the system's code
// page cannot hold at all is left out.
TEST_F(SavedAccounts, ANonAsciiNameKeepsItsPasswordInTheSystemsCodePage) {
    struct Case {
        plat::UINT oem;
        plat::UINT ansi;
        const wchar_t* name;
    };
    const Case cases[] = {
        {437, 1252, L"Jos\u00e9"},
        {866, 1251, L"\u0418\u0432\u0430\u043d"},
        {936, 936, L"\u5f20\u4e09"},
    };
    const plat::PlatformConfig saved = plat::Config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        plat::PlatformConfig config = saved;
        config.oemCp = c.oem;
        config.ansiCp = c.ansi;
        plat::SetConfig(config);
        const std::wstring name = c.name;
        if (plat::FromCodePage(plat::kCpAcp, plat::ToCodePage(plat::kCpAcp, name)) != name)
            continue;  // Windows: not a name of this system's code page
        std::filesystem::remove(ProgramFile("user.ini"));
        {
            CUserAccount account;
            account.LoadAccounts();
            account.RememberAccount(Account(c.name, L"pass-1"));
            account.RememberAccount(Account(L"ann", L"ann-pass"));
        }
        CUserAccount again;
        again.LoadAccounts();
        const std::vector<AccountInfo> accounts = again.GetAccounts();
        EXPECT_EQ(Names(accounts), (std::vector<std::wstring>{L"ann", name}));
        ASSERT_EQ(accounts.size(), 2u);
        EXPECT_EQ(accounts[1].password, L"pass-1");
        EXPECT_EQ(accounts[1].rememberPassword, 1);
    }
    plat::SetConfig(saved);
}

TEST_F(SavedAccounts, DeletingAnAccountDeletesItsPassword) {
    CUserAccount account;
    account.LoadAccounts();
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
