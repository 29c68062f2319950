// The frame every reply parser reads first: {"code", "msg", "data"}.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "kit/sstring.h"
#include "service/json_reply.h"

struct ReplyFrame {
    Json::Value root;
    int code = 0;
    bool hasMsg = false;
    std::wstring msg;

    bool Ok() const { return code == 200; }
    const Json::Value& Data() const { return JsonMember(root, "data"); }
    bool HasData() const { return !Data().isNull(); }
    // "msg" into the message output, when the reply has it.
    void PutMessage(SOUI::SStringW& out) const {
        if (hasMsg)
            out = msg;
    }
};

// False for an unreadable reply: not JSON, a root that is no object, or a "code" that is
// missing, null or not a number (a number that fits an int, or a text of digits with an
// optional sign and blanks around).
bool ReadReplyFrame(const std::string& reply, ReplyFrame& frame);
// The same for a text the reader's pre-pass was applied to (PrepareJsonReply).
bool ReadPreparedReplyFrame(std::string_view prepared, ReplyFrame& frame);

// True for an array whose elements are all objects.
bool IsArrayOfObjects(const Json::Value& value);

// True for null (absent) or an object.
inline bool IsAbsentOrObject(const Json::Value& value) {
    return value.isNull() || value.isObject();
}
