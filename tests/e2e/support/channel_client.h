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
    // Speaks through a relay's output (read) and input (write) pipes instead, and owns them.
    void AdoptPipes(int readFd, int writeFd);
    bool IsConnected() const { return m_fd >= 0; }
    void Close();

    // Sends the command and reads its reply (waiting up to realMs). On a broken
    // channel or a reply that is not JSON: {"ok":false,"error":...}, and the
    // channel is closed.
    Json::Value Command(const std::string& line, int realMs);
    // The next line that comes (a relay's greeting), as Command reads a reply.
    Json::Value ReadReply(const std::string& what, int realMs);

private:
    bool Send(const std::string& bytes);

    int m_fd = -1;       // the socket, or the pipe read from
    int m_writeFd = -1;  // the pipe written to (-1: the socket)
    std::string m_pending;
};

}  // namespace e2e
