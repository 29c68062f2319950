/*
 * Carries window calls between processes. RunRemoteRequest performs an incoming call on this
 * process's host window. CallOtherProcess forwards a call to the process whose slot the handle
 * carries, and refuses handles of this process or without a slot.
 */
#include "remote/remote_calls.h"

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"

namespace SOUI {
namespace detail {

namespace {

constexpr int kCallTimeoutMs = 2000;

}  // namespace

RemoteReply RunRemoteRequest(SApplication& app, const RemoteRequest& request) {
    RemoteReply reply;
    SHostWnd* host = app.GetHost(request.hwnd);
    // An unknown handle is answered with found false, so the caller can tell a missing window from
    // a call that returned 0.
    if (!host)
        return reply;
    reply.found = true;
    if (request.kind == RemoteRequest::kShowWindow)
        reply.result = host->ShowWindow(request.cmd);
    else
        reply.result = host->SetWindowPos(request.insertAfter, request.x, request.y, request.cx,
                                          request.cy, request.flags);
    // Checked after the call, so only a window that ends up shown and not minimized is brought in
    // front.
    if (request.Activates() && host->IsWindowVisible() && !host->IsIconic())
        host->BringToFront();
    return reply;
}

bool CallOtherProcess(const RemoteRequest& request, LRESULT* result) {
    *result = 0;
    const uint32_t slot = HandleSlot(request.hwnd);
    const SApplication* app = SApplication::getSingletonPtr();
    // Slot 0, or this process's own slot, returns false so the caller handles the window locally.
    if (slot == 0 || (app && app->GetHandleSlot() == slot))
        return false;
    RemoteReply reply;
    if (!SendRemoteRequest(request, kCallTimeoutMs, &reply))
        return false;
    *result = reply.result;
    return true;
}

}  // namespace detail
}  // namespace SOUI
