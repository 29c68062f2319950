// The driver channel's listening socket: a Unix socket at a path inside a folder
// only this user may use, made 0600, serving one peer of the same user at a time
// on its own thread. Each line read is handed to the handler; its result is
// written back as one line.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace SOUI {
namespace detail {

class DriverChannelSocket {
public:
    using Handler = std::function<std::string(const std::string& line)>;

    DriverChannelSocket(const std::string& path, Handler handler);
    ~DriverChannelSocket();
    DriverChannelSocket(const DriverChannelSocket&) = delete;
    DriverChannelSocket& operator=(const DriverChannelSocket&) = delete;

    bool IsListening() const { return m_listenFd >= 0; }
    // Why it does not listen ("" when it does).
    const std::string& GetError() const { return m_error; }
    // Asks the thread to end (it may be inside the handler still).
    void RequestStop();
    // Whether the thread still runs.
    bool IsServing() const { return m_serving; }
    // Ends the thread, closes the peer and removes the socket file.
    void Stop();

private:
    bool Listen();
    void Serve();
    void Talk(int fd);

    const std::string m_path;
    const Handler m_handler;
    std::string m_error;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_serving{false};
    std::thread m_thread;
};

}  // namespace detail
}  // namespace SOUI
