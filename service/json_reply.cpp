#include "service/json_reply.h"

#include <json/reader.h>

#include <algorithm>
#include <memory>

#include "platform/text.h"
#include "service/text_chain.h"

namespace {

// A reply's pre-passed text is kept in a buffer each thread reuses up to this size: a fresh
// one per reply costs a large allocation, and with it glibc's merging of every small block
// freed since the last one.
constexpr size_t kKeptBufferMax = 16u << 20;

void KeepUnicodeEscapesInto(std::string_view json, std::string& out) {
    out.clear();
    // One byte more per escape at most.
    out.reserve(json.size() + static_cast<size_t>(std::count(json.begin(), json.end(), '\\')));
    const char* at = json.data();
    const char* const end = at + json.size();
    bool inString = false;
    while (at < end) {
        // The run up to the next byte that matters is copied as it is.
        const char* stop = at;
        if (inString) {
            while (stop < end && *stop != '"' && *stop != '\\')
                ++stop;
        } else {
            while (stop < end && *stop != '"')
                ++stop;
        }
        out.append(at, stop);
        if (stop == end)
            break;
        if (*stop == '"') {
            inString = !inString;
            out.push_back('"');
            at = stop + 1;
        } else if (stop + 1 < end) {
            if (stop[1] == 'u')
                out.push_back('\\');  // the reader then yields the backslash itself
            out.push_back('\\');
            out.push_back(stop[1]);
            at = stop + 2;
        } else {
            out.push_back('\\');
            at = stop + 1;
        }
    }
}

// True when a "\u" escape may be inside a string: without one the pre-pass changes nothing.
bool MayHaveUnicodeEscape(std::string_view json) {
    return json.find("\\u") != std::string_view::npos;
}

// Gives the buffer back when a reply made it larger than the threads keep.
struct KeptText {
    std::string& text;
    ~KeptText() {
        if (text.capacity() > kKeptBufferMax)
            std::string().swap(text);
    }
};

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
