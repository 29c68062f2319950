// The benchmark's hand on a running client: the client's UI driver channel (see
// kit/include/kit/sui_driver_channel.h), through which it reads what the client shows and
// clicks its controls as the kit's driver does (a move to the control's centre, a press, a
// release).
//
//   bench::ClientDriver driver;
//   driver.Connect(run.ChannelPath());
//   driver.ClickUntil("XML_MAINWND", "btn_username", [&] { return
//   driver.Shown("XML_usename_xiala"); });
#pragma once

#include <json/json.h>

#include <chrono>
#include <functional>
#include <string>

#include "e2e/support/channel_client.h"

namespace bench {

class ClientDriver {
public:
    // Connects to the channel's socket, waiting up to `timeout` for it to appear.
    bool Connect(const std::string& path, std::chrono::milliseconds timeout);
    void Close() { m_channel.Close(); }

    // One command and its reply ({"ok":false,...} on failure).
    Json::Value Command(const std::string& line);

    // Whether a window with the layout is on the screen.
    bool Shown(const std::string& layout);
    // The control's "find" reply.
    Json::Value Find(const std::string& layout, const std::string& name);
    bool ControlShown(const std::string& layout, const std::string& name);

    // A click on the shown control; false when it is not there.
    bool Click(const std::string& layout, const std::string& name);
    // Clicks until `effect` holds (up to three clicks, each given a few seconds).
    bool ClickUntil(const std::string& layout, const std::string& name,
                    const std::function<bool()>& effect);
    // An item of the pop-up menu on the screen, by its text.
    bool ClickMenuItem(const std::string& text);

    // Polls `pred` until it holds; false after `timeout`.
    static bool WaitUntil(const std::function<bool()>& pred,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    e2e::ChannelClient m_channel;
};

}  // namespace bench
