/*
 * Turns one received push frame into calls on the main window's actions and builds the three
 * frames the client sends. A frame is parsed, its "code" chooses the result (-2 only resends the
 * online frame), "data" supplies the sender, and "data.global" supplies the method, action, token
 * and client id; the method and action pair then picks the action. In outgoing frames the user id,
 * user name and machine id go through Scrambled while tokens go as plain UTF-8, and every frame is
 * written by Styled.
 */
#include "ui/shell/push/push_dispatch.h"

#include <json/value.h>
#include <json/writer.h>

#include "common/masked_logger.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/text.h"
#include "service/json_reply.h"
#include "service/notice_info.h"
#include "service/text_time.h"

using SOUI::SStringW;

namespace {

constexpr int kDeviceType = 4;

std::string Scrambled(const SStringW& value) {
    // The wide value is narrowed with WideToAnsi, then encoded with FieldKey by XorHexEncode.
    return XorHexEncode(FieldKey(), WideToAnsi(value.str()));
}

std::string Plain(const SStringW& value) {
    return plat::WideToUtf8(value.str());
}

std::string Styled(const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    // Members are indented by three spaces and the text ends with a newline after the closing
    // brace.
    builder["indentation"] = "   ";
    return Json::writeString(builder, root) + "\n";
}

// A text member that is present (absent, null or of another kind: false).
bool ReadText(const Json::Value& object, const char* key, std::wstring* out) {
    if (!JsonHas(object, key))
        return false;
    const Json::Value& value = object[key];
    // Numbers and booleans are accepted as text and converted; arrays, objects and null return
    // false and leave *out untouched.
    if (!value.isString() && !value.isNumeric() && !value.isBool())
        return false;
    JsonValueToWString(value, *out);
    return true;
}

bool ReadInt(const Json::Value& object, const char* key, int* out) {
    if (!JsonHas(object, key))
        return false;
    const Json::Value& value = object[key];
    // The same kinds as ReadText are accepted, so a string member is handed to JsonValueToInt as
    // well.
    if (!value.isString() && !value.isNumeric() && !value.isBool())
        return false;
    JsonValueToInt(value, *out);
    return true;
}

void ReadDate(const Json::Value& object, const char* key, int64_t* out) {
    std::wstring text;
    if (ReadText(object, key, &text))
        TryParseDateTime(text, out);  // a date that does not parse keeps 0
}

void FillNotice(const Json::Value& data, NoticeInfo* notice) {
    std::wstring text;
    // Every member is read on its own, so a missing or wrongly typed member leaves that field of
    // the notice as it was.
    ReadInt(data, "id", &notice->id);
    if (ReadText(data, "title", &text))
        notice->title = text.c_str();
    ReadDate(data, "start_at", &notice->starttime);
    ReadDate(data, "end_at", &notice->endtime);
    if (ReadText(data, "content", &(text = L"")))
        notice->content = text.c_str();
    if (ReadText(data, "url", &(text = L"")))
        notice->url = text.c_str();
    ReadInt(data, "num", &notice->num);
}

void Dispatch(const std::string& method, const std::string& action, const Json::Value& data,
              const PushActions& actions) {
    if (method == "error" && action == "error") {
        g_logger->Error(L"Error:%s", L"");
        // An error frame clears the pending-message flag.
        g_bPushMessagePending = 0;
    } else if (method == "cmd" && action == "offline") {
        g_logger->Info(L"收到强制下线消息");
        // An action the main window did not supply is skipped without a log.
        if (actions.kick)
            actions.kick();
    } else if (method == "message" && action == "notice") {
        NoticeInfo notice;
        FillNotice(data, &notice);
        if (actions.notice)
            actions.notice(notice);
    } else if (method == "ping" && action == "from_server") {
        // A missing sendPong counts as a failed reply and is logged the same way.
        if (!actions.sendPong || !actions.sendPong())
            g_logger->Error(L"心跳包回复失败");
    }
    // The other pairs ("user"/"online", "message"/"broadcast" ...) need nothing.
}

}  // namespace

PushResult DispatchPushMessage(std::string_view utf8, const PushActions& actions) {
    Json::Value root;
    // Valid JSON that is not an object, such as an array, gives kNotJson as well.
    if (!ReadJsonReply(utf8, &root, true) || !root.isObject())
        return PushResult::kNotJson;

    int code = 0;
    // An absent or unreadable "code" stays 0 and ends as kOtherCode; -1 is only logged and the
    // frame is still dispatched, so code 1 gives kHandled and -1 gives kOtherCode.
    ReadInt(root, "code", &code);
    if (code == -1)
        g_logger->Error(L"接收数据失败code -1");
    if (code == -2) {
        if (!actions.sendOnline || !actions.sendOnline())
            g_logger->Error(L"重新上线失败");
        // Returning here, before "data" is read, leaves the sender, token and client id as they
        // were.
        return PushResult::kRenewed;
    }
    const PushResult result = code == 1 ? PushResult::kHandled : PushResult::kOtherCode;

    const Json::Value& data = JsonMember(root, "data");
    // Without a "data" object nothing is dispatched and no global is written.
    if (!data.isObject())
        return result;

    std::wstring text;
    if (ReadText(data, "from", &text))
        g_strPushFrom = text.c_str();

    std::string method;
    std::string action;
    const Json::Value& global = JsonMember(data, "global");
    // Without a "global" object method and action stay empty, match no pair in Dispatch, and only
    // "from" takes effect.
    if (global.isObject()) {
        if (ReadText(global, "method", &(text = L"")))
            method = plat::WideToUtf8(text);
        if (ReadText(global, "action", &(text = L"")))
            action = plat::WideToUtf8(text);
        if (ReadText(global, "token", &(text = L"")))
            g_strPushToken = text.c_str();
        // The client id is replaced and logged only when it differs ignoring case, so the same id
        // in another case is kept as it was.
        if (ReadText(global, "client_id", &(text = L"")) &&
            CommonHelper::strClientId.CompareNoCase(text.c_str()) != 0) {
            CommonHelper::strClientId = text.c_str();
            g_logger->Info(L"CommonHelper::strClientId==========================%s",
                           CommonHelper::strClientId.c_str());
        }
    }
    Dispatch(method, action, data, actions);
    return result;
}

std::string BuildPushOnline() {
    // Object members are written in key order, not in the order they are set below.
    Json::Value root(Json::objectValue);
    root["token"] = Plain(g_strToken);
    root["user_id"] = Scrambled(g_strUserId);
    root["method"] = "user";
    root["action"] = "online";
    root["username"] = Scrambled(g_strUserName);
    // The password is stored already encoded and goes out as it is.
    root["password"] = g_strEncPassword;
    root["device_type"] = kDeviceType;
    root["mask"] = Scrambled(g_userInfo.strMachineId);
    return Styled(root);
}

std::string BuildPushOffline() {
    Json::Value root(Json::objectValue);
    root["user_id"] = Scrambled(g_strUserId);
    root["method"] = "user";
    root["action"] = "offline";
    return Styled(root);
}

std::string BuildPushPong(bool tunnelUp) {
    Json::Value root(Json::objectValue);
    root["token"] = Plain(g_strPushToken);
    root["user_id"] = Scrambled(g_strUserId);
    root["method"] = "ping";
    root["action"] = "index";
    // The tunnel state goes as the integer 1 or 0.
    root["is_connecting"] = tunnelUp ? 1 : 0;
    return Styled(root);
}
