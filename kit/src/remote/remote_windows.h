// Window calls between processes. Each application claims a slot (a number
// 1..4094, held by a lock file in the kit's runtime folder) and listens on the
// local socket of that slot; its window handles carry the slot in their top
// bits. ShowWindow and SetWindowPos on a handle of another process are sent to
// that process's socket and run on its UI thread. Only processes of the same
// user are answered. On Windows (remote_windows_win32.cpp) Windows itself makes
// those calls on the handle's real window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kit/wtypes.h"

namespace SOUI {
namespace detail {

class MsgCore;

constexpr int kHandleSlotShift = 20;
constexpr uint32_t kMaxHandleSlot = 4094;

inline uint32_t HandleSlot(HWND hwnd) {
    return hwnd >> kHandleSlotShift;
}

// The longest request line.
constexpr size_t kMaxRemoteLine = 160;

struct RemoteRequest {
    enum Kind { kShowWindow, kSetWindowPos };
    Kind kind = kShowWindow;
    HWND hwnd = 0;
    int cmd = 0;  // kShowWindow
    HWND insertAfter = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;

    std::string Encode() const;
    // False for anything but a well-formed request.
    static bool Decode(const std::string& line, RemoteRequest* out);
    // Whether the call brings the window to the front.
    bool Activates() const {
        if (kind == kShowWindow)
            return cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_RESTORE ||
                   cmd == SW_SHOWMAXIMIZED;
        return !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW);
    }
};

// The answer: whether the window exists, and the call's result.
struct RemoteReply {
    bool found = false;
    LRESULT result = 0;
};

class RemoteWindowServer {
public:
    // handler runs on the UI thread (through the core); it gives found = false
    // for a handle that is not a window.
    using Handler = std::function<RemoteReply(const RemoteRequest&)>;

    RemoteWindowServer(std::shared_ptr<MsgCore> core, Handler handler);
    ~RemoteWindowServer();
    RemoteWindowServer(const RemoteWindowServer&) = delete;
    RemoteWindowServer& operator=(const RemoteWindowServer&) = delete;

    // The slot claimed (0: none, no calls from other processes).
    uint32_t Slot() const { return m_slot; }
    // Stops answering (the UI thread's core is closed).
    void Stop();

private:
    bool Claim(const std::string& dir);
    void Serve();
    void Answer(int fd);

    std::shared_ptr<MsgCore> m_core;
    Handler m_handler;
    uint32_t m_slot = 0;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::string m_socketPath;
    std::thread m_thread;
#ifdef _WIN32
    void* m_lock = nullptr;  // the slot's named mutex
#endif
};

// Sends the request to the process whose slot the handle carries; false when
// no such process answers within timeoutMs (real milliseconds).
bool SendRemoteRequest(const RemoteRequest& request, int timeoutMs, RemoteReply* reply);

}  // namespace detail
}  // namespace SOUI
