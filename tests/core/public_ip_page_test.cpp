// The what-is-my-IP page and the location text of the IP-location database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/public_ip_page.h"

namespace {

TEST(PublicIpPage, AddressAndLocation) {
    struct Case {
        const wchar_t* page;
        const wchar_t* ip;
        const wchar_t* location;
        bool found;
    };
    const std::vector<Case> cases = {
        // In China: the location after "中国".
        {L"当前 IP：1.2.3.4  来自于：中国 广东 深圳 电信\n", L"1.2.3.4  ", L" 广东 深圳 电信",
         true},
        // Abroad: the whole text after "来自于：".
        {L"<p>当前 IP：8.8.8.8 来自于：美国 加利福尼亚\n</p>", L"8.8.8.8 ", L"美国 加利福尼亚",
         true},
        // An empty location field at the end of the page is empty.
        {L"当前 IP：1.2.3.4 来自于：\n", L"1.2.3.4 ", L"", true},
        // A location of "中国" alone is read by the second marker.
        {L"当前 IP：1.2.3.4 来自于：中国\n", L"1.2.3.4 ", L"中国", true},
        // No address marker.
        {L"当前IP:1.2.3.4 来自于：中国 广东\n", L"", L" 广东", false},
        {L"", L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.page).size());
        SOUI::SStringW ip = L"old";
        SOUI::SStringW location = L"old";
        EXPECT_EQ(ParsePublicIpPage(c.page, &ip, &location), c.found);
        EXPECT_EQ(ip, c.ip);
        EXPECT_EQ(location, c.location);
    }
}

TEST(PublicIpPage, SplitsTheDatabaseText) {
    struct Case {
        const wchar_t* text;
        bool complete;
        const wchar_t* province;
        const wchar_t* city;
        const wchar_t* isp;
    };
    const std::vector<Case> cases = {
        {L"中国\t广东\t深圳\t\t联通", true, L"广东", L"深圳", L"联通"},
        {L"中国\t广东\t深圳\t\t联通\t其他", true, L"广东", L"深圳", L"联通"},
        {L"中国\t广东\t深圳", false, L"广东", L"", L""},  // no third tab
        {L"中国\t广东", false, L"", L"", L""},
        {L"美国\t加州\t洛杉矶\t\tISP", true, L"加州", L"洛杉矶", L"ISP"},  // without 中国
        {L"", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text).size());
        IpLocationParts parts;
        parts.province = L"old";
        EXPECT_EQ(SplitIpLocation(c.text, &parts), c.complete);
        EXPECT_EQ(parts.province, c.province);
        EXPECT_EQ(parts.city, c.city);
        EXPECT_EQ(parts.isp, c.isp);
    }
}

}  // namespace
