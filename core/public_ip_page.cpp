/*
 * Cuts the address and location out of the what-is-my-IP page with SubStringBetween, and splits a
 * location text from the IP-location database into province, city and provider by where its tabs
 * fall.
 */
#include "core/public_ip_page.h"

#include "service/sub_string.h"

using SOUI::SStringW;

bool ParsePublicIpPage(const SStringW& page, SStringW* ip, SStringW* location) {
    *ip = SubStringBetween(page, L"当前 IP：", L"来自于", false, false);
    *location = SubStringBetween(page, L"来自于：中国", L"\n", false, false);
    if (location->IsEmpty())
        *location = SubStringBetween(page, L"来自于：", L"\n", false, false);
    return !ip->IsEmpty();
}

bool SplitIpLocation(const std::wstring& text, IpLocationParts* parts) {
    *parts = IpLocationParts();
    if (text.empty())
        return false;
    const size_t china = text.find(L"中国");
    // The tab search starts one past the country name's first character, or at index 1 when the
    // name is absent; for "中国\tA\tB\t\tX", from is 1, t1 is 2 and t2 is 4, so the province is "A".
    const size_t from = (china == std::wstring::npos ? 0 : china) + 1;
    const size_t t1 = text.find(L'\t', from);
    const size_t t2 = t1 == std::wstring::npos ? t1 : text.find(L'\t', t1 + 1);
    if (t2 == std::wstring::npos)
        return false;
    parts->province = text.substr(t1 + 1, t2 - t1 - 1);
    const size_t t3 = text.find(L'\t', t2 + 1);
    if (t3 == std::wstring::npos)
        return false;
    parts->city = text.substr(t2 + 1, t3 - t2 - 1);
    // The provider starts two past the third tab, which skips the empty field before it; in the
    // example, t3 is 6 and ispStart is 8, giving "X".
    const size_t ispStart = t3 + 2;
    if (ispStart < text.size()) {
        const size_t t4 = text.find(L'\t', ispStart);
        parts->isp =
            text.substr(ispStart, t4 == std::wstring::npos ? std::wstring::npos : t4 - ispStart);
    }
    return true;
}
