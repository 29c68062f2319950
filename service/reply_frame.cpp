/*
 * Reads the {"code", "msg", "data"} frame of a reply. The text is parsed into the root, which must
 * be an object whose "code" is an int or a signed digit text inside the int range, and a non-null
 * "msg" is kept as text. Both readers share the member step, so raw and pre-passed text are judged
 * alike.
 */
#include "service/reply_frame.h"

#include <climits>

#include "service/reply_values.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text of digits with an optional sign and blanks around, inside the int range.
bool ParseCodeText(const std::string& text, int* out) {
    size_t i = 0;
    size_t end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A bare sign or an all-blank text has no digits and is rejected.
    if (i == end)
        return false;
    long long value = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        // The bound is INT_MAX + 1 so that "-2147483648" still reaches the negation; "2147483648"
        // passes here and is rejected just below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool ReadCode(const Json::Value& value, int* out) {
    if (value.isInt()) {
        *out = value.asInt();
        return true;
    }
    return value.isString() && ParseCodeText(value.asString(), out);
}

// The frame's members from its root, parsed already.
bool ReadFrameMembers(ReplyFrame& frame) {
    if (!frame.root.isObject())
        return false;
    if (!ReadCode(JsonMember(frame.root, "code"), &frame.code))
        return false;
    const Json::Value& msg = JsonMember(frame.root, "msg");
    // A null or absent "msg" leaves hasMsg false, so PutMessage keeps whatever message the caller
    // held.
    frame.hasMsg = !msg.isNull();
    if (frame.hasMsg)
        frame.msg = ReplyText(msg);
    return true;
}

}  // namespace

bool ReadReplyFrame(const std::string& reply, ReplyFrame& frame) {
    return ReadJsonReply(std::string_view(reply), &frame.root) && ReadFrameMembers(frame);
}

bool ReadPreparedReplyFrame(std::string_view prepared, ReplyFrame& frame) {
    return ReadPreparedJsonReply(prepared, &frame.root) && ReadFrameMembers(frame);
}

bool IsArrayOfObjects(const Json::Value& value) {
    if (!value.isArray())
        return false;
    for (const Json::Value& element : value) {
        if (!element.isObject())
            return false;
    }
    return true;
}
