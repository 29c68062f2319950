// Form bodies (application/x-www-form-urlencoded) for every request: key=value pairs joined
// with "&" in the order they are added, every value percent-encoded from its UTF-8 bytes, so
// no value can add a field. Scrambled values (hexadecimal digits) pass unchanged.
//
//   const std::string body = CFormBody()
//                                .Add("username", EncodeParamW(name, FieldKey()))
//                                .Add("token", g_strToken)
//                                .Bytes();
//   ApiPost(url, reply, error, body);
#pragma once

#include <string>
#include <string_view>

#include "kit/sstring.h"

class CFormBody {
public:
    CFormBody& Add(std::string_view key, std::wstring_view value);
    CFormBody& Add(std::string_view key, const std::wstring& value) {
        return Add(key, std::wstring_view(value));
    }
    CFormBody& Add(std::string_view key, const SOUI::SStringW& value) {
        return Add(key, std::wstring_view(value.c_str(), value.GetLength()));
    }
    CFormBody& Add(std::string_view key, const wchar_t* value) {
        return Add(key, std::wstring_view(value ? value : L""));
    }
    CFormBody& Add(std::string_view key, int value);

    // The body as bytes (ASCII).
    const std::string& Bytes() const { return m_body; }
    // The same as wide text.
    std::wstring Text() const { return std::wstring(m_body.begin(), m_body.end()); }

private:
    std::string m_body;
};

// Percent-encoding of the UTF-8 bytes of a text: letters, digits and "-._~" stay, every
// other byte becomes "%XX" (upper-case hexadecimal).
std::string PercentEncode(std::wstring_view text);
std::string PercentEncodeBytes(std::string_view bytes);
