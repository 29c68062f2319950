// The push message dispatch on arbitrary frame bytes, with the main window's actions recorded
// instead of sent. Builds the three outgoing messages from whatever the frame left behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/user_state.h"
#include "service/notice_info.h"
#include "ui/shell/push/push_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string frame(reinterpret_cast<const char*>(data), size);
    int calls = 0;
    PushActions actions;
    actions.sendOnline = [&calls] { return ++calls % 2 == 0; };
    actions.sendPong = [&calls] { return ++calls % 2 == 0; };
    actions.kick = [&calls] { ++calls; };
    actions.notice = [&calls](NoticeInfo& notice) { calls += notice.num & 1; };
    DispatchPushMessage(frame, actions);
    BuildPushOnline();
    BuildPushOffline();
    BuildPushPong(calls % 2 == 0);
    return 0;
}
