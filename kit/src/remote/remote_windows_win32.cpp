// Window calls between processes on Windows: the slot is a named mutex of the session, and a
// call on another process's handle is made by Windows on that handle's real window (found by
// the kit handle it carries); the owning process's kit follows what Windows did to it. Nothing
// is served: Windows' own calls reach across processes.
#include "remote/real_window.h"
#include "remote/remote_windows.h"

namespace SOUI {
namespace detail {

RemoteWindowServer::RemoteWindowServer(std::shared_ptr<MsgCore> core, Handler handler)
    : m_core(std::move(core)), m_handler(std::move(handler)) {
    for (uint32_t slot = 1; slot <= kMaxHandleSlot && !m_lock; ++slot)
        if ((m_lock = ClaimRealSlot(slot)))
            m_slot = slot;
}

RemoteWindowServer::~RemoteWindowServer() {
    ReleaseRealSlot(m_lock);
}

void RemoteWindowServer::Stop() {}

bool SendRemoteRequest(const RemoteRequest& request, int, RemoteReply* reply) {
    *reply = RemoteReply();
    if (request.kind == RemoteRequest::kShowWindow) {
        bool wasVisible = false;
        reply->found = ShowRealWindow(request.hwnd, request.cmd, request.Activates(), &wasVisible);
        reply->result = wasVisible ? 1 : 0;
    } else {
        reply->found = PlaceRealWindow(request.hwnd, request.insertAfter, request.x, request.y,
                                       request.cx, request.cy, request.flags, request.Activates());
        reply->result = reply->found ? 1 : 0;
    }
    return reply->found;
}

}  // namespace detail
}  // namespace SOUI
