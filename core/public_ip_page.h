// Reading the what-is-my-IP page and the location text of the IP-location database.
#pragma once

#include <string>

#include "kit/sstring.h"

// The address and its location cut out of the page: the address between "当前 IP：" and
// "来自于" (blanks kept), the location between "来自于：中国" and a line feed, else between
// "来自于：" and a line feed. True when the address is not empty.
bool ParsePublicIpPage(const SOUI::SStringW& page, SOUI::SStringW* ip, SOUI::SStringW* location);

struct IpLocationParts {
    std::wstring province;
    std::wstring city;
    std::wstring isp;
};

// Splits a database text ("中国", TAB, province, TAB, city, TAB, TAB, provider) into its parts.
// The province lies between the first two tabs after the start of "中国" (or after the first
// character when it is absent), the city up to the next tab, the provider two characters after
// that tab up to the next tab or the end. True when all three were found; without a third tab
// the province is kept and the other two are empty; otherwise all are empty.
bool SplitIpLocation(const std::wstring& text, IpLocationParts* parts);
