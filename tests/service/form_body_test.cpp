/*
 * Checks PercentEncode and CFormBody. Every value is UTF-8 percent-encoded, leaving only letters,
 * digits and "-._~", and keys are joined with "&" in the order added. The devserver's ParseForm
 * gets each value back unchanged.
 */
#include "service/form_body.h"

#include <gtest/gtest.h>

#include "devserver/form.h"
#include "platform/text.h"

namespace {

TEST(FormBody, EveryValueIsPercentEncoded) {
    EXPECT_EQ(PercentEncode(L"AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode(L"0A1B2C3D4E5F"), "0A1B2C3D4E5F");  // scrambled values pass
    // Space, "&", "=", "+", "%" and "/" become "%20", "%26", "%3D", "%2B", "%25" and "%2F", so a
    // value like "t&admin=1" cannot add a key.
    EXPECT_EQ(PercentEncode(L"a b&c=d+e%f/"), "a%20b%26c%3Dd%2Be%25f%2F");
    // Each non-ASCII character is encoded byte by byte in UTF-8: three bytes each here.
    EXPECT_EQ(PercentEncode(L"模式1"), "%E6%A8%A1%E5%BC%8F1");
    EXPECT_EQ(PercentEncode(L""), "");

    const std::string body = CFormBody()
                                 .Add("token", L"t&admin=1")
                                 .Add("error_code", 134)
                                 .Add("memo", SOUI::SStringW(L""))
                                 .Add("mask", std::wstring(L"ab"))
                                 .Bytes();
    EXPECT_EQ(body, "token=t%26admin%3D1&error_code=134&memo=&mask=ab");
}

TEST(FormBody, AFormParserGetsBackEveryValue) {
    // Separators, "+", "%", non-ASCII text and a line break, each of which must survive the round
    // trip.
    const std::wstring values[] = {L"a&b=c", L"x+y z", L"100%", L"当前 IP：1.2.3.4", L"\r\n"};
    CFormBody form;
    for (size_t i = 0; i < std::size(values); ++i)
        form.Add("k" + std::to_string(i), values[i]);
    const devserver::FormFields parsed = devserver::ParseForm(form.Bytes());
    ASSERT_EQ(parsed.All().size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string utf8 = parsed.Get("k" + std::to_string(i));
        EXPECT_EQ(plat::Utf8ToWide(utf8), values[i]);
    }
    // Text widens the bytes one by one, which keeps them exact because the encoded body is ASCII
    // only.
    EXPECT_EQ(form.Text(), std::wstring(form.Bytes().begin(), form.Bytes().end()));
}

}  // namespace
