/*
 * Checks MaskSecrets on wide and narrow text. Values of secret-named fields in form bodies, URL
 * queries and JSON are replaced by ***, while other fields, empty values and text with no field
 * are left as they were. AddLogSecret registers literal values, which are then masked wherever
 * they appear in free text.
 */
#include "common/log_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogMask, MasksSecretFieldsOfFormsQueriesAndJson) {
    // In the table, names match without regard to case. Names such as password2, sn_pass, param
    // and push_token count as secret, while error_code and mask do not. A JSON value may be
    // quoted, numeric, contain an escaped quote or be unterminated. An unterminated value is
    // masked to the end of the text.
    struct Case {
        const wchar_t* text;
        const wchar_t* masked;
    } const cases[] = {
        // form bodies
        {L"username=6B6C&password=0A1B&device=x", L"username=6B6C&password=***&device=x"},
        {L"phone=1&password=A&password2=B&code=C1&token=t0k",
         L"phone=1&password=***&password2=***&code=***&token=***"},
        {L"username=u&error_code=134&error_msg=e&token=&mask=m",
         L"username=u&error_code=134&error_msg=e&token=&mask=m"},
        {L"PASSWORD=x&Token=y", L"PASSWORD=***&Token=***"},
        {L"username=u&sn_pass=9&param=ABCD", L"username=u&sn_pass=***&param=***"},
        {L"old_password=1&new_password=2&push_token=3",
         L"old_password=***&new_password=***&push_token=***"},
        // URLs and free text around them
        {L"url http://h/api?token=abc&x=1 failed", L"url http://h/api?token=***&x=1 failed"},
        {L"ws消息：token=abc 结束", L"ws消息：token=*** 结束"},
        // JSON
        {L"{\"method\":\"ping\",\"token\":\"abc\",\"is_connecting\":0}",
         L"{\"method\":\"ping\",\"token\":\"***\",\"is_connecting\":0}"},
        {L"{\"password\" : \"A\\\"B\", \"user_id\":\"7\"}",
         L"{\"password\" : \"***\", \"user_id\":\"7\"}"},
        {L"{\"code\":200,\"data\":{\"code\":\"3A3B\"}}",
         L"{\"code\":200,\"data\":{\"code\":\"***\"}}"},
        {L"{\"token\":12345}", L"{\"token\":***}"},
        {L"{\"token\":\"\"}", L"{\"token\":\"\"}"},
        {L"{\"token\":\"unterminated", L"{\"token\":\"***"},
        // nothing secret
        {L"服务器名称: %d 100%", L"服务器名称: %d 100%"},
        {L"a=b&c==d&=x&", L"a=b&c==d&=x&"},
        {L"\"token\"", L"\"token\""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskSecrets(std::wstring_view(c.text)), c.masked) << c.text;
}

TEST(LogMask, NarrowTextIsMaskedAlike) {
    // Bytes above 0x7F in the other fields pass through unchanged; only the password value is
    // replaced.
    EXPECT_EQ(MaskSecrets(std::string_view("username=\xD5\xC5&password=9F&memo=\xC4\xE3")),
              "username=\xD5\xC5&password=***&memo=\xC4\xE3");
}

TEST(LogMask, RegisteredValuesAreMaskedAnywhere) {
    AddLogSecret(std::wstring_view(L"Sup3rSecretTok"));
    AddLogSecret(std::string_view("0A1B2C3D"));
    AddLogSecret(std::wstring_view(L"abc"));  // too short to mask outside a field
    // Registered values are masked inside free text as well as in fields, in both wide and narrow
    // text.
    EXPECT_EQ(MaskSecrets(std::wstring_view(L"got Sup3rSecretTok, sent 0A1B2C3D; abc")),
              L"got ***, sent ***; abc");
    EXPECT_EQ(MaskSecrets(std::string_view("x Sup3rSecretTok y")), "x *** y");
}

}  // namespace
