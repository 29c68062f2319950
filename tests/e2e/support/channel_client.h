// The test's end of the client's UI driver channel: one command line out, one
// JSON line back.
#pragma once

#include <json/json.h>

#include <string>

namespace e2e {

class ChannelClient {
public:
    ChannelClient() = default;
    ~ChannelClient();
    ChannelClient(const ChannelClient&) = delete;
    ChannelClient& operator=(const ChannelClient&) = delete;

    // Connects to the socket at path; false when nothing listens there.
    bool Connect(const std::string& path);
    bool IsConnected() const { return m_fd >= 0; }
    void Close();

    // Sends the command and reads its reply (waiting up to realMs). On a broken
    // channel or a reply that is not JSON: {"ok":false,"error":...}, and the
    // channel is closed.
    Json::Value Command(const std::string& line, int realMs);

private:
    int m_fd = -1;
    std::string m_pending;
};

}  // namespace e2e
