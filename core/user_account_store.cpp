// The saved accounts of user.ini.
#include <algorithm>
#include <string>
#include <utility>

#include "common/encoded_ini_file.h"
#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/masked_logger.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/text_convert.h"
#include "core/saved_password.h"
#include "core/split_text.h"
#include "core/user_account.h"
#include "platform/ini.h"
#include "platform/text.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kUserSeparator[] = L"|";

// Each call opens user.ini afresh with the store key.
CEncodedIniFile Store() {
    return CEncodedIniFile(kUserIniFileName, StoreKey());
}

// Section of an account: its name in the OEM code page.
std::string Section(const SStringW& name) {
    return WideToAnsi(name.str());
}

// Removes one scrambled entry.
void DeleteStoreEntry(const std::string& section, const std::string& key) {
    // Scrambles section and key with the store key, then writes a null value under them at
    // user.ini's path.
    const std::wstring scrambledSection = XorHexEncodeW(StoreKey(), section);
    const std::wstring scrambledKey = XorHexEncodeW(StoreKey(), key);
    const SStringW path = CIniFile(kUserIniFileName).GetPath();
    plat::ini::WriteString(scrambledSection.c_str(), scrambledKey.c_str(), nullptr, path.str());
}

}  // namespace

// Rebuilds the list under the lock in the order of USERS, so index 0 is the most recently used
// account. The set of unopened passwords is rebuilt with it; the result is always 1.
int CUserAccount::LoadAccounts() {
    std::lock_guard<std::mutex> guard(m_lock);
    const CEncodedIniFile store = Store();
    const SStringW users = store.Read(L"", kStoreSectionLogin, kStoreKeyUsers);
    m_accounts.clear();
    bool oldFormFound = false;
    int unopenedCount = 0;
    SStringW unopenedWhy;
    m_unopenedPasswords.clear();
    for (const SStringW& name : SplitText(users, kUserSeparator)) {
        const std::string section = Section(name);
        AccountInfo account;
        account.name = name;
        // Only "1" turns a flag on; a missing key reads as empty and gives 0.
        account.autoLogin = store.Read(L"", section, kStoreKeyAutoLogin) == L"1" ? 1 : 0;
        account.rememberPassword =
            store.Read(L"", section, kStoreKeyRememberPassword) == L"1" ? 1 : 0;
        bool oldForm = false;
        SStringW why;
        account.password =
            OpenSavedPassword(store.Read(L"", section, kStoreKeyPassword), &oldForm, &why);
        oldFormFound = oldFormFound || oldForm;
        if (!why.IsEmpty()) {
            // Kept as it is: it may open in a later run.
            m_unopenedPasswords.insert(name.str());
            // Only the first reason is kept: three failing passwords log the count 3 with the
            // first one's reason.
            if (unopenedCount++ == 0)
                unopenedWhy = why;
        }
        m_accounts.push_back(std::move(account));
    }
    if (unopenedCount > 0)
        g_logger->Warn(L"%d 个保存的密码本次无法解开，保留原样：%s", unopenedCount, unopenedWhy);
    // A password in an earlier version's form (in the clear, or sealed with the key beside the
    // program) is sealed again, or removed, at once.
    if (oldFormFound)
        SaveAccountsLocked();
    return 1;
}

void CUserAccount::SaveAccounts() {
    std::lock_guard<std::mutex> guard(m_lock);
    SaveAccountsLocked();
}

// The caller holds m_lock. PASS is written when a remembered, non-empty password seals. It is
// deleted when remembering is off or the account is not in m_unopenedPasswords. It is kept as it
// is only for a remembered account in that set whose password is empty or did not seal.
void CUserAccount::SaveAccountsLocked() {
    const CEncodedIniFile store = Store();
    SStringW users;
    for (const AccountInfo& account : m_accounts) {
        users += account.name + kUserSeparator;
        const std::string section = Section(account.name);
        SStringW sealed;
        // A password that fails to seal is logged and then handled like an empty one.
        if (account.rememberPassword && !account.password.IsEmpty()) {
            sealed = SealPassword(account.password);
            if (sealed.IsEmpty())
                g_logger->Warn(L"无法加密保存密码，密码不保存");
        }
        if (!sealed.IsEmpty()) {
            store.Write(sealed, section, kStoreKeyPassword);
            // A freshly sealed password replaces the unopened one, so the account leaves the set.
            m_unopenedPasswords.erase(account.name.str());
        } else if (!account.rememberPassword || !m_unopenedPasswords.count(account.name.str())) {
            DeleteStoreEntry(section, kStoreKeyPassword);
        }
        // Else a sealed password that did not open this run stays as it is.
        store.Write(account.autoLogin ? L"1" : L"0", section, kStoreKeyAutoLogin);
        store.Write(account.rememberPassword ? L"1" : L"0", section, kStoreKeyRememberPassword);
    }
    // For the current user a stored province wins and is read into m_nProvince; only when none is
    // stored is m_nProvince written, for example its initial 0.
    const auto current =
        std::find_if(m_accounts.begin(), m_accounts.end(),
                     [this](const AccountInfo& account) { return account.name == m_strUserName; });
    if (current != m_accounts.end()) {
        const std::string section = Section(current->name);
        const SStringW province = store.Read(L"", section, kStoreKeyProvince);
        if (!province.IsEmpty()) {
            m_nProvince = plat::WToI(province.str());
        } else {
            SStringW value;
            value.Format(L"%d", m_nProvince);
            store.Write(value, section, kStoreKeyProvince);
        }
    }
    // USERS is written after every section, each name followed by the separator, as in "a|b|".
    store.Write(users, kStoreSectionLogin, kStoreKeyUsers);
}

// The account leaves its old place and goes to the front, so USERS stays most recent first;
// config.dat is written after the lock is released.
void CUserAccount::RememberAccount(AccountInfo account) {
    SStringW name;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto same =
            std::find_if(m_accounts.begin(), m_accounts.end(),
                         [&account](const AccountInfo& a) { return a.name == account.name; });
        if (same != m_accounts.end())
            m_accounts.erase(same);
        // Remembering turned off drops a saved password that did not open.
        if (account.rememberPassword == 0)
            m_unopenedPasswords.erase(account.name.str());
        m_strUserName = account.name;
        m_strPassword = account.password;
        name = account.name;
        m_accounts.insert(m_accounts.begin(), std::move(account));
        // Saved through the Locked variant because m_lock is already held here.
        SaveAccountsLocked();
    }
    CIniFile(kConfigFileName).WriteString(kIniSectionLogin, kIniKeyLastName, name);
}

// Only the first match is removed; its PASS is deleted directly, because SaveAccountsLocked only
// visits accounts still in the list.
void CUserAccount::DeleteAccount(SStringW name) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto match =
        std::find_if(m_accounts.begin(), m_accounts.end(),
                     [&name](const AccountInfo& account) { return account.name == name; });
    if (match == m_accounts.end())
        return;
    m_accounts.erase(match);
    m_unopenedPasswords.erase(name.str());
    DeleteStoreEntry(Section(name), kStoreKeyPassword);
    SaveAccountsLocked();
}
