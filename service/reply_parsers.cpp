// The parsers of single values and of the notice.
#include "service/reply_parsers.h"

#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "platform/text.h"
#include "service/reply_frame.h"
#include "service/reply_values.h"
#include "service/text_time.h"

namespace {

// A text member into an output, when present.
void TextInto(const Json::Value& object, const char* key, SOUI::SStringW& out) {
    // When the member is absent or null, the output keeps the text it had.
    if (const Json::Value* v = JsonPresent(object, key))
        out = ReplyTextW(*v);
}

// The frame of the parsers that read nothing under "data": the message, then the code.
bool ParsePlain(const std::string& reply, SOUI::SStringW& msg, int* code) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    // The code is written whatever its value, so ParseCheckOnlineReply reports a non-200 code too;
    // an unreadable reply has returned already and left code and message as they were.
    if (code)
        *code = frame.code;
    frame.PutMessage(msg);
    return frame.Ok();
}

}  // namespace

std::string ReplyBytes(const std::wstring& reply) {
    return plat::WideToUtf8(reply);
}

std::string FromFirstBrace(const std::string& reply) {
    // For "xx{"code":200}" the result is "{"code":200}"; only the first brace counts.
    const size_t brace = reply.find('{');
    return brace == std::string::npos ? std::string() : reply.substr(brace);
}

bool ParseVerifyCodeReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& code) {
    ReplyFrame frame;
    // The shape of "data" is checked before the message is written, so a "data" of the wrong type
    // leaves the message untouched.
    if (!ReadReplyFrame(reply, frame) || !IsAbsentOrObject(frame.Data()))
        return false;
    frame.PutMessage(msg);
    if (frame.HasData()) {
        const Json::Value* value = JsonPresent(frame.Data(), "code");
        // A "data" object without "code" clears the code text; without "data" this block is
        // skipped and the code keeps its value.
        code = value ? ReplyScrambledText(*value, FieldKey()) : SOUI::SStringW();
    }
    return frame.Ok();
}

bool ParseVerifyCodeUserReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& code,
                              SOUI::SStringW& userId, SOUI::SStringW& userName) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame) || !IsAbsentOrObject(frame.Data()))
        return false;
    frame.PutMessage(msg);
    const Json::Value& data = frame.Data();
    if (const Json::Value* v = JsonPresent(data, "userId"))
        userId = std::to_wstring(ReplyInt(*v));
    TextInto(data, "username", userName);
    if (const Json::Value* v = JsonPresent(data, "code"))
        code = ReplyScrambledText(*v, FieldKey());
    return frame.Ok();
}

bool ParseOrderInfoReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& status) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    // The types of "data" and "order" are checked only on success; a failure reply with odd data
    // still yields its message and false.
    if (frame.Ok() && (!IsAbsentOrObject(data) || !IsAbsentOrObject(JsonMember(data, "order"))))
        return false;
    frame.PutMessage(msg);
    // A 200 reply without "data" still returns false, but only after the message has been written.
    if (!frame.Ok() || !frame.HasData())
        return false;
    TextInto(data, "expire_time", g_strExpireTime);
    TextInto(JsonMember(data, "order"), "status", status);
    return true;
}

bool ParsePayOrderReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& url,
                        SOUI::SStringW& tradeNo) {
    ReplyFrame frame;
    // Same order as the other data parsers: type check only on success, then the message, then
    // false for any non-200 code; a 200 without "data" returns true with url and tradeNo
    // unchanged.
    if (!ReadReplyFrame(reply, frame) || (frame.Ok() && !IsAbsentOrObject(frame.Data())))
        return false;
    frame.PutMessage(msg);
    if (!frame.Ok())
        return false;
    TextInto(frame.Data(), "url", url);
    TextInto(frame.Data(), "trade_no", tradeNo);
    return true;
}

bool ParseUserInfoReply(const std::string& reply, SOUI::SStringW& msg) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame) || (frame.Ok() && !IsAbsentOrObject(frame.Data())))
        return false;
    frame.PutMessage(msg);
    if (!frame.Ok())
        return false;
    // The expiry goes to the global g_strExpireTime, not to an argument, so it is the same text
    // that ParseOrderInfoReply writes.
    TextInto(frame.Data(), "expire_time", g_strExpireTime);
    return true;
}

bool ParseCouponReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& amount) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame) || (frame.Ok() && !IsAbsentOrObject(frame.Data())))
        return false;
    frame.PutMessage(msg);
    if (!frame.Ok())
        return false;
    TextInto(frame.Data(), "amount", amount);
    return true;
}

bool ParseCheckOnlineReply(const std::string& reply, SOUI::SStringW& msg, int& code) {
    // Cleared first so that an unreadable reply leaves 0 rather than the caller's earlier code.
    code = 0;
    return ParsePlain(reply, msg, &code);
}

bool ParseBindPhoneReply(const std::string& reply, SOUI::SStringW& msg) {
    return ParsePlain(reply, msg, nullptr);
}

bool ParseConnectReply(const std::string& reply, SOUI::SStringW& msg) {
    return ParsePlain(reply, msg, nullptr);
}

bool ParseUserIpReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& ip) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame) || !IsAbsentOrObject(frame.Data()))
        return false;
    frame.PutMessage(msg);
    // The ip is read whatever the code, after the message.
    TextInto(frame.Data(), "ip", ip);
    return frame.Ok();
}

bool ParseNoticeReply(const std::string& reply, SOUI::SStringW& msg, NoticeInfo& notice) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    // Fields are gathered into a copy and stored only at the end, so a bad date or a failure code
    // leaves the caller's notice whole; fields the reply lacks keep their earlier values.
    NoticeInfo read = notice;
    if (frame.Ok() && frame.HasData()) {
        // On a non-200 code "data" is not looked at, so its type does not matter then.
        if (!data.isObject())
            return false;
        if (const Json::Value* v = JsonPresent(data, "id"))
            read.id = ReplyTextToInt(*v);
        TextInto(data, "title", read.title);
        if (const Json::Value* v = JsonPresent(data, "start_at")) {
            // A date that does not parse makes the whole reply unreadable: false before the
            // message is written.
            if (!TryParseDateTime(ReplyText(*v), &read.starttime))
                return false;
        }
        if (const Json::Value* v = JsonPresent(data, "end_at")) {
            if (!TryParseDateTime(ReplyText(*v), &read.endtime))
                return false;
        }
        TextInto(data, "content", read.content);
        TextInto(data, "url", read.url);
        if (const Json::Value* v = JsonPresent(data, "num"))
            read.num = ReplyTextToInt(*v);
    }
    frame.PutMessage(msg);
    if (!frame.Ok())
        return false;
    notice = read;
    return true;
}
