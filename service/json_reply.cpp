#include "service/json_reply.h"

#include <json/reader.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/text.h"
#include "service/text_chain.h"

namespace {

// The first '"' or '\\' at or after p; end when none. Eight bytes at a time while none is in
// them.
const char* StringRunEnd(const char* p, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (end - p >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if (hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\')))
            break;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

size_t CountOf(std::string_view text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

void KeepUnicodeEscapesInto(std::string_view json, std::string& out) {
    out.clear();
    out.reserve(json.size() + CountOf(json, "\\u"));  // one byte more per escape at most
    const char* p = json.data();
    const char* const end = p + json.size();
    const char* copied = p;  // the bytes before it are in `out`
    bool inString = false;
    while (p < end) {
        if (!inString) {
            p = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
            if (!p)
                break;
            inString = true;
            ++p;
            continue;
        }
        p = StringRunEnd(p, end);
        if (p == end)
            break;
        if (*p == '"') {
            inString = false;
            ++p;
        } else if (p + 1 < end) {
            if (p[1] == 'u') {  // the reader then yields the backslash itself
                out.append(copied, p + 1);
                out.push_back('\\');
                copied = p + 1;
            }
            p += 2;
        } else {
            ++p;
        }
    }
    out.append(copied, end);
}

// True when a "\u" escape may be inside a string: without one the pre-pass changes nothing.
bool MayHaveUnicodeEscape(std::string_view json) {
    return json.find("\\u") != std::string_view::npos;
}

}  // namespace

std::string KeepUnicodeEscapes(std::string_view json) {
    std::string out;
    KeepUnicodeEscapesInto(json, out);
    return out;
}

bool ReadJsonReply(std::string_view utf8, Json::Value* root, bool fromFirstBrace) {
    if (fromFirstBrace) {
        const size_t brace = utf8.find('{');
        if (brace == std::string_view::npos)
            return false;
        utf8.remove_prefix(brace);
    }
    std::string buffer;
    if (MayHaveUnicodeEscape(utf8)) {
        KeepUnicodeEscapesInto(utf8, buffer);
        utf8 = buffer;
    }
    static const std::unique_ptr<Json::CharReaderBuilder> builder = [] {
        auto b = std::make_unique<Json::CharReaderBuilder>();
        (*b)["collectComments"] = false;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder->newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &parsed, &errors))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    *root = std::move(parsed);
    return true;
}

bool ReadJsonReply(const std::wstring& reply, Json::Value* root, bool fromFirstBrace) {
    return ReadJsonReply(plat::WideToUtf8(reply), root, fromFirstBrace);
}

const Json::Value& JsonMember(const Json::Value& object, const char* key) {
    static const Json::Value kNull;
    if (!object.isObject())
        return kNull;
    const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
    return member ? *member : kNull;
}

bool JsonHas(const Json::Value& object, const char* key) {
    return !JsonMember(object, key).isNull();
}

void JsonValueToWString(const Json::Value& value, std::wstring& out) {
    if (value.isInt()) {  // also a floating value without fraction inside the int range
        out = std::to_wstring(value.asInt());
    } else if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        out = DecodeUnicodeEscapesIn(std::string_view(begin, end - begin), plat::kCpUtf8);
    }
}

void JsonValueToInt(const Json::Value& value, int& out) {
    if (value.isInt()) {
        out = value.asInt();
    } else if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        std::string_view bytes(begin, end - begin);
        bytes = bytes.substr(0, bytes.find('\0'));
        out = plat::WToI(plat::Utf8ToWide(bytes));
    }
}
