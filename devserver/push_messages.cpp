/*
 * Builds the push channel's JSON messages. PushFrame wraps a payload object with code and msg and
 * adds the routing fields under data.global. The notice, heartbeat, kick and error helpers each
 * fill a payload and pass it with code 1.
 */
#include "devserver/push_messages.h"

#include <json/json.h>

namespace devserver {

std::string PushFrame(int code, const std::string& method, const std::string& action,
                      const Json::Value& data, const PushRouting& routing) {
    Json::Value message(Json::objectValue);
    message["code"] = code;
    // Code 1 gives "ok", and any other code gives "error".
    message["msg"] = code == 1 ? "ok" : "error";
    // A payload that is not an object is replaced by an empty one, so data always holds at least
    // global.
    Json::Value body = data.isObject() ? data : Json::Value(Json::objectValue);
    // Routing keys overwrite any keys of the same name that the payload already put under global.
    Json::Value& global = body["global"];
    global["method"] = method;
    global["action"] = action;
    global["token"] = routing.token;
    global["user_id"] = routing.userId;
    global["client_id"] = routing.clientId;
    global["active_time"] = routing.activeTime;
    message["data"] = body;

    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = false;
    return Json::writeString(builder, message);
}

std::string PushNoticeFrame(const PushNotice& notice, const PushRouting& routing) {
    Json::Value data(Json::objectValue);
    data["id"] = notice.id;
    data["num"] = notice.num;
    data["title"] = notice.title;
    data["content"] = notice.content;
    data["url"] = notice.url;
    data["start_at"] = notice.startAt;
    data["end_at"] = notice.endAt;
    return PushFrame(1, "message", "notice", data, routing);
}

std::string PushHeartbeatFrame(const PushRouting& routing) {
    return PushFrame(1, "ping", "from_server", Json::Value(Json::objectValue), routing);
}

std::string PushKickFrame(const std::string& from, const PushRouting& routing) {
    Json::Value data(Json::objectValue);
    data["from"] = from;
    return PushFrame(1, "cmd", "offline", data, routing);
}

std::string PushErrorFrame(const std::string& msg, const PushRouting& routing) {
    Json::Value data(Json::objectValue);
    data["msg"] = msg;
    return PushFrame(1, "error", "error", data, routing);
}

}  // namespace devserver
