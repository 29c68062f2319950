// The push server's messages, shaped as the service sends them: a JSON object with "code",
// "msg" and "data"; the routing (method, action, token, user_id, client_id, active_time) sits in
// data.global. Written compact, non-ASCII as \u escapes.
//
//   server.Push().PushText(PushHeartbeatFrame());
//   server.Push().PushText(PushKickFrame("change_password"));
#pragma once

#include <string>

namespace Json {
class Value;
}

namespace devserver {

// data.global of a message besides its method and action.
struct PushRouting {
    std::string token = "push-token-1";
    int userId = 10001;
    std::string clientId = "7F00000108FC00000001";
    std::string activeTime = "2024-05-01 08:00:00";
};

// A notice ("message", "notice"); texts in UTF-8, times "YYYY-MM-DD hh:mm:ss".
struct PushNotice {
    int id = 1;
    int num = 3;
    std::string title = "Notice";
    std::string content = "Maintenance tonight.";
    std::string url = "https://www.brimla.example/notice/1";
    std::string startAt = "2024-01-01 00:00:00";
    std::string endAt = "2099-12-31 23:59:59";
};

// Any message: code, msg and data with the routing added to data.global.
std::string PushFrame(int code, const std::string& method, const std::string& action,
                      const Json::Value& data, const PushRouting& routing = {});

std::string PushNoticeFrame(const PushNotice& notice, const PushRouting& routing = {});
// The heartbeat request ("ping", "from_server"); the client answers with the token.
std::string PushHeartbeatFrame(const PushRouting& routing = {});
// The forced log-out ("cmd", "offline"); `from` is "change_password" or "offline".
std::string PushKickFrame(const std::string& from, const PushRouting& routing = {});
// An error ("error", "error").
std::string PushErrorFrame(const std::string& msg, const PushRouting& routing = {});

}  // namespace devserver
