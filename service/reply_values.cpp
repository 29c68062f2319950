#include "service/reply_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/scrambler.h"
#include "common/text_convert.h"
#include "platform/text.h"
#include "service/json_reply.h"

namespace {

// Every code page the program uses keeps ASCII as it is, so ASCII text needs no conversion.
template <typename Text>
bool IsAscii(const Text& text) {
    return std::all_of(text.begin(), text.end(),
                       [](auto c) { return static_cast<unsigned long>(c) < 0x80; });
}

// Bytes that JsonValueToWString would take unchanged from a string value: printable ASCII (no
// zero byte) without a "\u" escape.
bool IsPlain(std::string_view bytes) {
    // Eight bytes at a time while none of them is outside ASCII, zero or a backslash.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if ((word & kHighs) | hasZeroByte(word) | hasZeroByte(word ^ (kOnes * '\\')))
            break;
    }
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == 0 || c >= 0x80 || (c == '\\' && p + 1 != end && p[1] == 'u'))
            return false;
    }
    return true;
}

// The bytes of a string value.
std::string_view StringBytes(const Json::Value& value) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end))
        return {};
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

// ASCII bytes as a kit text, widened straight into the text's own buffer.
SOUI::SStringW WidenAscii(std::string_view bytes) {
    return SOUI::SStringW(std::wstring(bytes.begin(), bytes.end()));
}

std::string Narrow(const std::wstring& text) {
    if (IsAscii(text))
        return std::string(text.begin(), text.end());
    return WideToAnsi(text);
}

// JsonValueToWString of a string value of these bytes.
std::wstring StringText(std::string_view bytes) {
    if (IsPlain(bytes))
        return std::wstring(bytes.begin(), bytes.end());
    return JsonStringToWString(bytes);
}

// Unscrambled bytes up to a zero byte as text.
SOUI::SStringW ScrambledText(std::string bytes) {
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    if (IsAscii(bytes))
        return WidenAscii(bytes);
    return SOUI::SStringW(AnsiToWide(std::move(bytes)));
}

// Hexadecimal text unscrambled ("" for an empty or malformed one).
std::string UnscrambledHex(const std::wstring& hex, const std::string& key) {
    if (hex.empty())
        return std::string();
    return XorHexDecode(key, Narrow(hex));
}

}  // namespace

std::wstring ReplyText(const Json::Value& value) {
    if (value.isString())
        return StringText(StringBytes(value));
    std::wstring text;
    JsonValueToWString(value, text);
    return text;
}

SOUI::SStringW ReplyTextW(const Json::Value& value) {
    if (value.isString())
        return ReplyStringTextW(StringBytes(value));
    if (value.isInt())
        return ReplyIntTextW(value.asInt());
    std::wstring text;
    JsonValueToWString(value, text);
    return SOUI::SStringW(std::move(text));
}

int ReplyInt(const Json::Value& value) {
    int number = 0;
    JsonValueToInt(value, number);
    return number;
}

int ReplyTextToInt(const Json::Value& value) {
    if (value.isInt())
        return value.asInt();  // its decimal text reads back as itself
    return plat::WToI(ReplyText(value));
}

std::string ReplyScrambledBytes(const Json::Value& value, const std::string& key) {
    if (value.isString())
        return ReplyScrambledStringBytes(StringBytes(value), key);
    return UnscrambledHex(ReplyText(value), key);
}

SOUI::SStringW ReplyScrambledText(const Json::Value& value, const std::string& key) {
    if (value.isString())
        return ReplyScrambledStringText(StringBytes(value), key);
    return ScrambledText(ReplyScrambledBytes(value, key));
}

SOUI::SStringW ReplyStringTextW(std::string_view bytes) {
    if (IsPlain(bytes))
        return WidenAscii(bytes);
    return SOUI::SStringW(JsonStringToWString(bytes));
}

SOUI::SStringW ReplyIntTextW(int number) {
    return WidenAscii(std::to_string(number));
}

int ReplyStringToInt(std::string_view bytes) {
    return plat::WToI(StringText(bytes));
}

std::string ReplyScrambledStringBytes(std::string_view bytes, const std::string& key) {
    if (IsPlain(bytes))
        return bytes.empty() ? std::string() : XorHexDecode(key, bytes);
    return UnscrambledHex(StringText(bytes), key);
}

SOUI::SStringW ReplyScrambledStringText(std::string_view bytes, const std::string& key) {
    if (IsPlain(bytes)) {
        std::wstring text;
        if (XorHexDecodeAsciiTo(key, bytes, text))
            return SOUI::SStringW(std::move(text));
    }
    return ScrambledText(ReplyScrambledStringBytes(bytes, key));
}
