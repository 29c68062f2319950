#include "e2e/support/channel_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace e2e {

namespace {

Json::Value Failure(const std::string& why) {
    Json::Value reply;
    reply["ok"] = false;
    reply["error"] = why;
    return reply;
}

}  // namespace

ChannelClient::~ChannelClient() {
    Close();
}

bool ChannelClient::Connect(const std::string& path) {
    Close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void ChannelClient::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

Json::Value ChannelClient::Command(const std::string& line, int realMs) {
    if (m_fd < 0)
        return Failure("not connected");
    const std::string out = line + "\n";
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = send(m_fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            Close();
            return Failure("channel closed");
        }
        done += static_cast<size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    size_t end;
    while ((end = m_pending.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            Close();
            return Failure("no reply to " + line);
        }
        char buf[4096];
        const ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            Close();
            return Failure("channel closed");
        }
        m_pending.append(buf, static_cast<size_t>(n));
    }
    const std::string text = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    Json::Value reply;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &reply, &errors) ||
        !reply.isObject()) {
        Close();
        return Failure("bad reply: " + text);
    }
    return reply;
}

}  // namespace e2e
