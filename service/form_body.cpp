/*
 * Builds urlencoded form bodies. Each Add appends "&" when the body is not empty, then the encoded
 * key, "=", and the percent-encoded UTF-8 of the value. The int overload first turns the number
 * into decimal text.
 */
#include "service/form_body.h"

#include "platform/text.h"

std::string PercentEncodeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The reservation is only a lower bound, because each escaped byte takes three characters; for
    // example, "a b" becomes "a%20b".
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high nibble comes first, then the low one; byte 0xE4 gives "%E4".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string PercentEncode(std::wstring_view text) {
    return PercentEncodeBytes(plat::WideToUtf8(text));
}

CFormBody& CFormBody::Add(std::string_view key, std::wstring_view value) {
    if (!m_body.empty())
        m_body.push_back('&');
    m_body += PercentEncodeBytes(key);
    m_body.push_back('=');
    m_body += PercentEncode(value);
    return *this;
}

CFormBody& CFormBody::Add(std::string_view key, int value) {
    return Add(key, std::to_wstring(value));
}
