// Where the push channel hands received text frames: the controller installs a sink that
// appends them to its push queue (an empty list empties the queue).
//
//   SetPushMessageSink([](std::vector<std::string> frames) {
//       CClientFacade::GetInstance()->AddPushMessages(std::move(frames));
//   });
//   ...
//   SetPushMessageSink(nullptr);  // before the queue goes away
//
// The sink runs on the push channel's network thread, under the sink's lock: removing the sink
// waits for a call in progress, so nothing calls into a queue after it was removed. A sink must
// not install or remove a sink itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

using PushMessageSink = std::function<void(std::vector<std::string>)>;

// Installs the sink (an empty function removes it). Without a sink a received text frame is
// logged and dropped: the pending flag is left alone and nothing waits for a taker.
void SetPushMessageSink(PushMessageSink sink);

// Whether a sink is installed.
bool HasPushMessageSink();

// Hands the frames to the sink; false (frames dropped) when none is installed.
bool DeliverPushMessages(std::vector<std::string> frames);
