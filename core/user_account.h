// The account part of the controller: the log-in request and its reply, the client address's
// location, and the saved accounts of user.ini.
//
// Saved accounts (user.ini, every section, key and value scrambled with the store key):
//   [LOGIN] USERS      every saved user name followed by "|", most recently used first
//   [<name>] AUTO      "1"/"0" log in automatically
//            BPASS     "1"/"0" remember the password
//            PASS      the password sealed with the data-protection service; written only while
//                      BPASS is "1" and removed otherwise, and when the account is deleted. A
//                      password an earlier version wrote in the clear is read once and
//                      rewritten sealed (or removed). One that does not open this run (its key
//                      away) is left as it is and shown empty, until the user logs in with the
//                      account again or deletes it.
//            PROVICE   province number, written for the current user while none is stored
// config.dat [LOGIN] NAME holds the user name of the last successful log-in.
//
// Threads: the log-in worker runs RequestLogin (and the location lookup it waits for); the UI
// thread reads the saved accounts and deletes them. Every member is guarded by one lock; the
// getters return copies.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/account_info.h"
#include "kit/sstring.h"
#include "platform/thread.h"
#include "tunnel/route_item.h"

// Texts of the client address in the IP-location database, in their "\u" escaped form after a
// successful lookup.
struct ClientLocation {
    std::wstring area;  // nothing fills it
    std::wstring province;
    std::wstring city;
    std::wstring isp;
};

class CUserAccount {
public:
    // No saved account is read yet: LoadAccounts reads them.
    CUserAccount();
    ~CUserAccount();
    CUserAccount(const CUserAccount&) = delete;
    CUserAccount& operator=(const CUserAccount&) = delete;

    // Where the routes of a log-in reply go (the controller's route list).
    void SetRouteSink(std::function<void(const std::vector<RouteItem>&)> sink);

    // Posts the log-in body to the URL and reads the reply: a LoginResult code (0, 1, 2, 4, 5
    // or 9). A successful log-in also remembers the account and looks the client address up.
    int RequestLogin(SOUI::SStringW url, AccountInfo account, std::string body);
    // Reads a log-in reply (UTF-8 bytes) into the members and the user state. False when the
    // reply is unreadable (not JSON, no object, a "code" missing or not a number) or the
    // service refused with a message (then in g_strLoginMsg).
    bool ParseLoginReply(const std::string& reply);
    // The routes of a route text "ip:mask|ip:mask...": empty pieces are skipped, and so are
    // pieces that are not exactly one dotted IPv4 address and a valid mask (logged). The
    // destination list is emptied first.
    static void ParseRoutes(std::vector<RouteItem>* dest, std::wstring text);

    // Looks the client address of the last reply up in "brimla.dat" of the program folder and
    // fills the location texts and the user state (the lookup thread's routine). 0.
    plat::DWORD IpLocationThread();
    // Splits a database text "中国<TAB>province<TAB>city<TAB><TAB>isp" into the province, city
    // and ISP members; true when all three were found.
    bool SplitLocationText(SOUI::SStringW text);

    // The saved accounts. LoadAccounts replaces the list with user.ini's.
    int LoadAccounts();
    void SaveAccounts();
    // Moves the account to the front of the saved list (replacing one of the same name), makes
    // it the current user and saves; config.dat NAME = its name.
    void RememberAccount(AccountInfo account);
    // Removes the first saved account of exactly this name with its saved password, then
    // saves; nothing when none matches.
    void DeleteAccount(SOUI::SStringW name);
    std::vector<AccountInfo> GetAccounts() const;

    // Values of the last reply and request.
    SOUI::SStringW UserName() const;
    SOUI::SStringW Password() const;
    int UserId() const;
    bool IsExpired() const;
    bool IsUpdating() const;
    bool IsLoginOk() const;
    SOUI::SStringW ExpireTime() const;
    std::wstring Phone() const;
    std::wstring ClientIp() const;
    int Province() const;
    ClientLocation Location() const;
    SOUI::SStringW ErrorText() const;
    int ErrorCode() const;
    std::wstring LastRequest() const;
    std::vector<RouteItem> ParsedRoutes() const;
    // 0 from the end of a log-in request until its location lookup has finished.
    bool IsLocationDone() const { return m_bLocationDone.load() != 0; }

private:
    void SaveAccountsLocked();
    void SetLocation(const std::wstring& province, const std::wstring& city,
                     const std::wstring& isp);

    mutable std::mutex m_lock;
    SOUI::SStringW m_strUserName;
    SOUI::SStringW m_strPassword;
    int m_bExpired = 0;
    SOUI::SStringW m_strExpireTime;
    int m_nProvince = 0;
    int m_bLoginOk = 0;
    int m_nUserId = 0;
    std::wstring m_strClientIp;
    std::wstring m_strArea;
    std::wstring m_strProvince;
    std::wstring m_strCity;
    std::wstring m_strIsp;
    int m_bUpdating = 0;
    std::wstring m_strPhone;
    std::vector<AccountInfo> m_accounts;
    // Accounts whose sealed password did not open at load (its key away this run): their
    // "PASS" is left as it is until the user replaces or drops it.
    std::set<std::wstring> m_unopenedPasswords;
    SOUI::SStringW m_strError;
    int m_nErrorCode = 0;
    plat::EventHandle m_hLocationEvent;
    std::atomic<int> m_bLocationDone{0};
    std::wstring m_strRequest;
    std::vector<RouteItem> m_parsedRoutes;
    std::function<void(const std::vector<RouteItem>&)> m_routeSink;
};
