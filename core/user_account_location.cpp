// The location of the client address in the IP-location database.
#include <string>

#include "common/app_info.h"
#include "common/ip_location_db.h"
#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "core/ip_db_missing.h"
#include "core/ui_hooks.h"
#include "core/user_account.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "service/text_time.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kChina[] = L"中国";

}  // namespace

// Every path ends by setting m_bLocationDone and then the location event, so a waiting
// RequestLogin resumes even when the database is missing or the lookup fails; those two paths
// clear province, city and ISP.
plat::DWORD CUserAccount::IpLocationThread() {
    const plat::DWORD startTick = plat::GetTickCount();
    // The program folder's database: the current folder is not relied on.
    const std::wstring database =
        (GetExeDirectory() + L"\\").str() + plat::Utf8ToWide(kIpDbFileName);
    const std::wstring clientIp = ClientIp();

    if (!plat::fs::Exists(database, false)) {
        SetLocation(L"", L"", L"");
        ShowCoreMessageBox(kIpDbMissingText, kIpDbMissingCaption);
    } else {
        std::string found;
        if (!IpDbLookup(WideToAnsi(clientIp).c_str(), &found, plat::fs::Path(database))) {
            SetLocation(L"", L"", L"");
        } else {
            SplitLocationText(SStringW(plat::Utf8ToWide(found)));
            // Location is read before the escaping below, so the log line and the global user
            // state get the plain texts while the members keep the escaped form.
            const ClientLocation where = Location();
            SStringW line;
            line.Format(L"%s,%s,%s,%s,%s", clientIp, where.area, where.province, where.city,
                        where.isp);
            g_logger->Info(L"%s", line);
            g_userInfo.strLocation.Format(L"%s %s %s", where.province, where.city, where.isp);
            g_strLocalProvince = SStringW(where.province);

            std::lock_guard<std::mutex> guard(m_lock);
            m_strArea = EscapeUnicode(SStringW(m_strArea)).str();
            m_strProvince = EscapeUnicode(SStringW(m_strProvince)).str();
            m_strCity = EscapeUnicode(SStringW(m_strCity)).str();
            m_strIsp = EscapeUnicode(SStringW(m_strIsp)).str();
        }
    }

    // The flag is set before the event, so a thread woken by the event already reads
    // IsLocationDone as true.
    m_bLocationDone = 1;
    m_hLocationEvent.Set();
    g_logger->Info(L"获取ip信息时间:%d", plat::GetTickCount() - startTick);
    return 0;
}

// With text kChina + "\tGD\tSZ\t\tISP", china is 0, t1 = 2, t2 = 5 gives province "GD", t3 = 8
// gives city "SZ", and the ISP starts at index 10, after the empty field.
bool CUserAccount::SplitLocationText(SStringW text) {
    const std::wstring& all = text.str();
    const size_t china = all.find(kChina);
    if (all.empty() || china == std::wstring::npos) {
        SetLocation(L"", L"", L"");
        return false;
    }
    const size_t t1 = all.find(L'\t', china + 1);
    const size_t t2 = t1 == std::wstring::npos ? t1 : all.find(L'\t', t1 + 1);
    if (t2 == std::wstring::npos) {
        SetLocation(L"", L"", L"");
        return false;
    }
    // The province is kept even when the city's closing tab is missing, though the result is then
    // false.
    const std::wstring province = all.substr(t1 + 1, t2 - t1 - 1);
    const size_t t3 = all.find(L'\t', t2 + 1);
    if (t3 == std::wstring::npos) {
        SetLocation(province, L"", L"");
        return false;
    }
    const std::wstring city = all.substr(t2 + 1, t3 - t2 - 1);
    std::wstring isp;
    // Skips the character at t3 + 1 as the empty field's closing tab; when the text ends before
    // index t3 + 2, the ISP stays empty and the result is still true.
    const size_t ispStart = t3 + 2;
    if (ispStart < all.size()) {
        const size_t t4 = all.find(L'\t', ispStart);
        isp = all.substr(ispStart, t4 == std::wstring::npos ? std::wstring::npos : t4 - ispStart);
    }
    SetLocation(province, city, isp);
    return true;
}

void CUserAccount::SetLocation(const std::wstring& province, const std::wstring& city,
                               const std::wstring& isp) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strProvince = province;
    m_strCity = city;
    m_strIsp = isp;
}
