// The push channel's messages: the three the client sends (online, offline, heartbeat reply)
// and the dispatch of one received frame by its method and action.
//
// Frames are JSON objects in UTF-8. A received frame is read from its first "{"; every member
// is optional and read leniently (a text may come as a number and the reverse; a member of the
// wrong kind counts as absent), so no frame can make the dispatch fail beyond its result.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct NoticeInfo;

// What a dispatched frame may ask of the main window.
struct PushActions {
    std::function<bool()> sendOnline;                // the online message again (code -2)
    std::function<bool()> sendPong;                  // the heartbeat reply
    std::function<void()> kick;                      // "cmd"/"offline": the forced log-out
    std::function<void(NoticeInfo& notice)> notice;  // "message"/"notice"
};

enum class PushResult {
    kHandled,    // parsed, "code" 1
    kOtherCode,  // parsed and dispatched, but "code" is not 1 (or absent)
    kRenewed,    // "code" -2: the online message was sent again, nothing else done
    kNotJson,    // not a JSON object
};

// Parses and dispatches one frame. Writes g_strPushFrom, g_strPushToken and
// CommonHelper::strClientId as the frame carries them.
PushResult DispatchPushMessage(std::string_view utf8, const PushActions& actions);

// The messages the client sends, as styled JSON text (UTF-8).
std::string BuildPushOnline();
std::string BuildPushOffline();
std::string BuildPushPong(bool tunnelUp);
