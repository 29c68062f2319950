// The driver channel's listening socket: a Unix socket at a path inside a folder
// only this user may use, made 0600, serving one peer of the same user at a time
// on its own thread. Each line read is handed to the handler; its result is
// written back as one line. On Windows the path is a named pipe's name
// ("\\.\pipe\..."), the pipe open to this user alone and to no other machine.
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

    bool IsListening() const { return m_listening; }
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

    const std::string m_path;
    const Handler m_handler;
    std::string m_error;
    bool m_listening = false;
#ifdef _WIN32
    void Talk(void* pipe, void* io);
    void* NewInstance(bool first);
    void* m_stop = nullptr;      // event that ends the thread
    void* m_pipe = nullptr;      // the first instance, made before the thread starts
    void* m_security = nullptr;  // the pipe's security descriptor
#else
    void Talk(int fd);
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
#endif
    std::atomic<bool> m_serving{false};
    std::thread m_thread;
};

}  // namespace detail
}  // namespace SOUI
