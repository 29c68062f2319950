#include "service/json_reply.h"

#include <json/reader.h>

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"
#include "service/text_chain.h"

namespace {

// Whether [p, end) holds an odd number of '"', sixteen bytes at a time where the machine has
// SSE2: the XOR of the blocks' masks has the parity of all their quotes.
bool OddQuotesIn(const char* p, const char* end) {
    unsigned odd = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    unsigned masks = 0;
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        masks ^= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
    }
    for (unsigned shift = 8; shift > 0; shift /= 2)
        masks ^= masks >> shift;
    odd = masks & 1;
#endif
    for (; p < end; ++p)
        odd ^= *p == '"' ? 1 : 0;
    return odd != 0;
}

size_t CountOf(std::string_view text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Goes from backslash to backslash; the parity of the quotes between them says whether a
// backslash is inside a string. Inside one it escapes the next byte (so an escaped quote is
// never counted); outside it is an ordinary byte.
void KeepUnicodeEscapesInto(std::string_view json, std::string& out) {
    out.clear();
    out.reserve(json.size() + CountOf(json, "\\u"));  // one byte more per escape at most
    const char* p = json.data();
    const char* const end = p + json.size();
    const char* copied = p;  // the bytes before it are in `out`
    bool inString = false;
    for (;;) {
        const auto* backslash =
            static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)));
        const char* const stop = backslash ? backslash : end;
        if (OddQuotesIn(p, stop))
            inString = !inString;
        if (!backslash)
            break;
        p = backslash + 1;
        if (!inString || p == end)
            continue;
        if (*p == 'u') {  // the reader then yields the backslash itself
            out.append(copied, p);
            out.push_back('\\');
            copied = p;
        }
        ++p;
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

std::string_view PrepareJsonReply(std::string_view utf8, std::string* buffer) {
    if (!MayHaveUnicodeEscape(utf8))
        return utf8;
    KeepUnicodeEscapesInto(utf8, *buffer);
    return *buffer;
}

bool ReadPreparedJsonReply(std::string_view prepared, Json::Value* root) {
    static const std::unique_ptr<Json::CharReaderBuilder> builder = [] {
        auto b = std::make_unique<Json::CharReaderBuilder>();
        (*b)["collectComments"] = false;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder->newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(prepared.data(), prepared.data() + prepared.size(), &parsed, &errors))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    *root = std::move(parsed);
    return true;
}

bool ReadJsonReply(std::string_view utf8, Json::Value* root, bool fromFirstBrace) {
    if (fromFirstBrace) {
        const size_t brace = utf8.find('{');
        if (brace == std::string_view::npos)
            return false;
        utf8.remove_prefix(brace);
    }
    std::string buffer;
    return ReadPreparedJsonReply(PrepareJsonReply(utf8, &buffer), root);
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

const Json::Value* JsonPresent(const Json::Value& object, const char* key) {
    const Json::Value& value = JsonMember(object, key);
    return value.isNull() ? nullptr : &value;
}

void JsonValueToWString(const Json::Value& value, std::wstring& out) {
    if (value.isInt()) {  // also a floating value without fraction inside the int range
        out = std::to_wstring(value.asInt());
    } else if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        out = JsonStringToWString(std::string_view(begin, end - begin));
    }
}

std::wstring JsonStringToWString(std::string_view bytes) {
    return DecodeUnicodeEscapesIn(bytes, plat::kCpUtf8);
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
