#include "service/json_reply.h"

#include <json/reader.h>

#include <memory>

#include "platform/text.h"
#include "service/text_chain.h"

std::string KeepUnicodeEscapes(std::string_view json) {
    std::string out;
    out.reserve(json.size() + 16);
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!inString) {
            if (c == '"')
                inString = true;
            out.push_back(c);
            continue;
        }
        if (c == '"') {
            inString = false;
            out.push_back(c);
        } else if (c == '\\' && i + 1 < json.size()) {
            const char next = json[i + 1];
            if (next == 'u')
                out += "\\\\";  // the reader then yields the backslash itself
            else
                out.push_back('\\');
            out.push_back(next);
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool ReadJsonReply(std::string_view utf8, Json::Value* root, bool fromFirstBrace) {
    if (fromFirstBrace) {
        const size_t brace = utf8.find('{');
        if (brace == std::string_view::npos)
            return false;
        utf8.remove_prefix(brace);
    }
    const std::string text = KeepUnicodeEscapes(utf8);
    static const std::unique_ptr<Json::CharReaderBuilder> builder = [] {
        auto b = std::make_unique<Json::CharReaderBuilder>();
        (*b)["collectComments"] = false;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder->newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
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
