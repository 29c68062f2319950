#include "service/reply_values.h"

#include <algorithm>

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

std::string Narrow(const std::wstring& text) {
    if (IsAscii(text))
        return std::string(text.begin(), text.end());
    return WideToAnsi(text);
}

std::wstring Widen(std::string bytes) {
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    if (IsAscii(bytes))
        return std::wstring(bytes.begin(), bytes.end());
    return AnsiToWide(std::move(bytes));
}

}  // namespace

std::wstring ReplyText(const Json::Value& value) {
    std::wstring text;
    JsonValueToWString(value, text);
    return text;
}

int ReplyInt(const Json::Value& value) {
    int number = 0;
    JsonValueToInt(value, number);
    return number;
}

int ReplyTextToInt(const Json::Value& value) {
    return plat::WToI(ReplyText(value));
}

std::string ReplyScrambledBytes(const Json::Value& value, const std::string& key) {
    const std::wstring hex = ReplyText(value);
    if (hex.empty())
        return std::string();
    return XorHexDecode(key, Narrow(hex));
}

std::wstring ReplyScrambledText(const Json::Value& value, const std::string& key) {
    return Widen(ReplyScrambledBytes(value, key));
}
