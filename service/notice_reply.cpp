/*
 * Fetches notices by HTTP POST and reads them into the object's three-slot list or its current
 * notice. The sources are a JSON envelope, a lone JSON object for one slot, or the children of an
 * XML element. Each JSON reader fills a copy and writes it back only when every member is read, so
 * one bad member leaves the stored notice unchanged. Absent or null members keep the earlier
 * values. A failed post sets code to 124 and appends " noticeurl" to msg.
 */
#include "service/notice_reply.h"

#include <json/value.h>

#include <cstdint>

#include "common/masked_logger.h"
#include "platform/text.h"
#include "service/http_transport.h"
#include "service/json_reply.h"
#include "service/text_time.h"

namespace {

constexpr int kFetchFailedCode = 124;
constexpr int kTokenRefusedCode = 203;
constexpr int kSuccessCode = 1;
// The number of notice slots in the list.
constexpr int kListSize = 3;

// Readers of one member: true when it is absent (null) or read, false for a wrong type or a
// date that does not parse.
bool ReadInt(const Json::Value& notice, const char* key, int& out) {
    if (!JsonHas(notice, key)) {
        return true;
    }
    const Json::Value& value = notice[key];
    // A number that is no int, e.g. 1.5 or one beyond int range, refuses the notice.
    if (!value.isInt()) {
        return false;
    }
    out = value.asInt();
    return true;
}

bool ReadText(const Json::Value& notice, const char* key, SOUI::SStringW& out) {
    if (!JsonHas(notice, key)) {
        return true;
    }
    const Json::Value& value = notice[key];
    if (!value.isString()) {
        return false;
    }
    std::wstring text;
    JsonValueToWString(value, text);
    out = text;
    return true;
}

// A present time must be a string that TryParseDateTime accepts; otherwise the whole notice is
// refused.
bool ReadTime(const Json::Value& notice, const char* key, int64_t& out) {
    SOUI::SStringW text;
    if (!JsonHas(notice, key)) {
        return true;
    }
    return ReadText(notice, key, text) && TryParseDateTime(text.str(), &out);
}

// A notice of the envelope's "data": numbers as numbers, texts and times as strings.
bool ReadNotice(const Json::Value& value, NoticeInfo* notice) {
    if (!value.isObject()) {
        return false;
    }
    // A copy is filled, so "id":"7" rejects the notice and keeps every earlier field, including
    // those read before id.
    NoticeInfo read = *notice;
    if (!ReadInt(value, "id", read.id) || !ReadTime(value, "starttime", read.starttime) ||
        !ReadTime(value, "endtime", read.endtime) || !ReadText(value, "content", read.content) ||
        !ReadInt(value, "type", read.type) || !ReadInt(value, "num", read.num) ||
        !ReadText(value, "url", read.url) || !ReadText(value, "title", read.title)) {
        return false;
    }
    *notice = read;
    return true;
}

// A string member read as a decimal number.
bool ReadIntText(const Json::Value& notice, const char* key, int& out) {
    // Only strings are accepted here, e.g. "12" gives 12; a string without digits gives 0.
    if (!JsonHas(notice, key)) {
        return true;
    }
    const Json::Value& value = notice[key];
    if (!value.isString()) {
        return false;
    }
    JsonValueToInt(value, out);
    return true;
}

// The envelope: parsed, "code" 1 and "data" present. Logs the token refusal.
bool ReadEnvelope(const std::string& reply, Json::Value* data) {
    Json::Value root;
    // Building the view from c_str cuts the text at its first zero byte.
    if (!ReadJsonReply(std::string_view(reply.c_str()), &root)) {
        return false;
    }
    const Json::Value& code = JsonMember(root, "code");
    // Only the token refusal is logged; every other failure returns silently.
    if (code.isInt() && code.asInt() == kTokenRefusedCode) {
        g_logger->Info(L"服务器验证token失败");
        return false;
    }
    // Success needs an int code of 1 and a non-null data member.
    if (!code.isInt() || code.asInt() != kSuccessCode || !JsonHas(root, "data")) {
        return false;
    }
    *data = root["data"];
    return true;
}

// The reply bytes up to their first zero byte (the transport appends one).
std::string ReplyBytes(const std::string& bytes) {
    // Without a zero byte, find gives npos and the whole text is kept.
    return bytes.substr(0, bytes.find('\0'));
}

std::wstring NodeText(const pugi::xml_node& node) {
    return plat::Utf8ToWide(node.child_value());
}

}  // namespace

// Returns the first slot even when parsing fails; the slots then hold their previous values.
NoticeInfo* NoticeReply::FetchNoticeList(SOUI::SStringW address, std::string body) {
    std::string reply;
    if (!WinHttpPost(address.c_str(), reply, msg, false, std::move(body))) {
        msg += L" noticeurl";
        code = kFetchFailedCode;
        return nullptr;
    }
    ParseNoticeList(ReplyBytes(reply));
    return &notices[0];
}

// Returns the current notice even when parsing fails, which leaves it unchanged.
NoticeInfo* NoticeReply::FetchNotice(SOUI::SStringW address, std::string body) {
    std::string reply;
    if (!WinHttpPost(address.c_str(), reply, msg, false, std::move(body))) {
        msg += L" noticeurl";
        code = kFetchFailedCode;
        return nullptr;
    }
    ParseNotice(ReplyBytes(reply));
    return &current;
}

bool NoticeReply::ParseNoticeList(std::string reply) {
    Json::Value data;
    if (!ReadEnvelope(reply, &data) || !data.isArray()) {
        return false;
    }
    // Slots are copied first so that a bad element replaces none of them. With two elements, slots
    // 0 and 1 are replaced and slot 2 is kept; elements past the third are ignored.
    NoticeInfo read[kListSize] = {notices[0], notices[1], notices[2]};
    const int count = data.size() < kListSize ? static_cast<int>(data.size()) : kListSize;
    for (int i = 0; i < count; ++i) {
        if (!ReadNotice(data[i], &read[i])) {
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        notices[i] = read[i];
    }
    return true;
}

bool NoticeReply::ParseNotice(std::string reply) {
    Json::Value data;
    // The envelope's data must be a single object here.
    return ReadEnvelope(reply, &data) && ReadNotice(data, &current);
}

// Always returns 1, whether the index, the text or a member was refused. Unlike the envelope,
// numbers here are read from strings.
int NoticeReply::ParseNoticeAt(std::string json, int index) {
    Json::Value value;
    if (index < 0 || index >= kListSize || !ReadJsonReply(json, &value) || !value.isObject()) {
        return 1;
    }
    NoticeInfo read = notices[index];
    if (ReadIntText(value, "id", read.id) && ReadTime(value, "starttime", read.starttime) &&
        ReadTime(value, "endtime", read.endtime) && ReadText(value, "content", read.content) &&
        ReadIntText(value, "type", read.type) && ReadIntText(value, "num", read.num) &&
        ReadText(value, "url", read.url) && ReadText(value, "title", read.title)) {
        notices[index] = read;
    }
    return 1;
}

// Children are looked for in a fixed order: id, starttime, endtime, content, notype (stored as
// type), url, num, title. Each search starts after the child found last, so an out-of-order child
// is missed. If url comes before content, content is found and url is not. A missing child leaves
// its field as it was.
int NoticeReply::ReadNoticeXml(const pugi::xml_node& element) {
    // Each search starts after the child found last (a child not found moves nothing).
    pugi::xml_node last;
    const auto find = [&](const char* name) {
        pugi::xml_node node = last ? last.next_sibling() : element.first_child();
        for (; node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element && std::string(node.name()) == name) {
                last = node;
                return node;
            }
        }
        return pugi::xml_node();
    };
    const auto number = [](const pugi::xml_node& node) { return plat::WToI(NodeText(node)); };
    const auto time = [](const pugi::xml_node& node, int64_t& out) {
        const std::wstring text = NodeText(node);
        if (!text.empty()) {
            TryParseDateTime(text, &out);  // an unreadable time keeps the previous one
        }
    };

    if (const pugi::xml_node node = find("id")) {
        current.id = number(node);
    }
    if (const pugi::xml_node node = find("starttime")) {
        time(node, current.starttime);
    }
    if (const pugi::xml_node node = find("endtime")) {
        time(node, current.endtime);
    }
    if (const pugi::xml_node node = find("content")) {
        current.content = NodeText(node);
    }
    if (const pugi::xml_node node = find("notype")) {
        current.type = number(node);
    }
    if (const pugi::xml_node node = find("url")) {
        current.url = NodeText(node);
    }
    if (const pugi::xml_node node = find("num")) {
        current.num = number(node);
    }
    if (const pugi::xml_node node = find("title")) {
        current.title = NodeText(node);
    }
    return 1;
}
