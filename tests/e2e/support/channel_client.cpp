/*
 * Talks to the client's UI driver over either a Unix socket or a relay's pipe pair. It sends one
 * newline-terminated command and reads back one newline-terminated JSON object. Command chains
 * Send and ReadReply, and ReadReply keeps any bytes past the first newline in m_pending for the
 * next reply. Every failure closes both descriptors and clears m_pending. After that, IsConnected
 * is false and each Command answers "not connected" until Connect or AdoptPipes is called again.
 */
#include "e2e/support/channel_client.h"

#include <poll.h>
#include <signal.h>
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
    // sun_path must keep room for the terminating zero that the zero-initialised addr supplies, so
    // a path of exactly its size is refused.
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

void ChannelClient::AdoptPipes(int readFd, int writeFd) {
    Close();
    // The read pipe goes into m_fd, so IsConnected and ReadReply's polling treat it the same way
    // as the socket.
    m_fd = readFd;
    m_writeFd = writeFd;
}

void ChannelClient::Close() {
    if (m_fd >= 0)
        close(m_fd);
    if (m_writeFd >= 0)
        close(m_writeFd);
    m_fd = -1;
    m_writeFd = -1;
    m_pending.clear();
}

bool ChannelClient::Send(const std::string& bytes) {
    // A pipe whose reader is gone raises SIGPIPE: held back in this thread while writing, and
    // taken away again if it came.
    sigset_t pipeSignal;
    sigset_t before;
    if (m_writeFd >= 0) {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // For the socket, MSG_NOSIGNAL keeps SIGPIPE away; the pipe path relies on the signal mask
        // set above.
        const ssize_t n = m_writeFd >= 0
                              ? write(m_writeFd, bytes.data() + done, bytes.size() - done)
                              : send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // A write of zero bytes also counts as failure, so the loop cannot spin without making
        // progress.
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    if (m_writeFd >= 0) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    return ok;
}

Json::Value ChannelClient::Command(const std::string& line, int realMs) {
    if (m_fd < 0)
        return Failure("not connected");
    if (!Send(line + "\n")) {
        Close();
        return Failure("channel closed");
    }
    return ReadReply(line, realMs);
}

Json::Value ChannelClient::ReadReply(const std::string& what, int realMs) {
    if (m_fd < 0)
        return Failure("not connected");
    // One deadline covers every read, so a reply that arrives in several pieces gets realMs in
    // total. A poll that times out or fails closes the channel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    size_t end;
    while ((end = m_pending.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            Close();
            return Failure("no reply to " + what);
        }
        char buf[4096];
        const ssize_t n = read(m_fd, buf, sizeof(buf));
        if (n <= 0) {
            Close();
            return Failure("channel closed");
        }
        m_pending.append(buf, static_cast<size_t>(n));
    }
    const std::string text = m_pending.substr(0, end);
    // Bytes after the newline stay pending. With "{...}\n{"ok"" buffered, the first object is
    // returned and the partial second one waits for the next call.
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
