/*
 * Implements the Win32-shaped calls over the kit. The message calls go to the current message core
 * and give 0 or FALSE when there is none. The window calls find a host through UiHost, which finds
 * none without an application or off the UI thread. ShowWindow and SetWindowPos send any other
 * handle to another process and return what that call yields. Input method calls use the window
 * handle itself as the token.
 */
#include "kit/win_api.h"

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"
#include "kit/smessage_box.h"
#include "loop/msg_core.h"
#include "platform/screen.h"
#include "remote/remote_calls.h"

namespace {

// Null without an application, off the UI thread, or when no host has this handle.
SOUI::SHostWnd* UiHost(HWND hwnd) {
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    if (!app || !app->IsUiThread())
        return nullptr;
    return app->GetHost(hwnd);
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto core = SOUI::detail::CurrentMsgCore();
    return core ? core->Send(hwnd, msg, wp, lp) : 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto core = SOUI::detail::CurrentMsgCore();
    return core && core->Post(hwnd, msg, wp, lp) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    if (const auto core = SOUI::detail::CurrentMsgCore())
        core->Post(0, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL IsWindow(HWND hwnd) {
    const auto core = SOUI::detail::CurrentMsgCore();
    // Handle 0 is never a window.
    return core && hwnd && core->IsWindow(hwnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (SOUI::SHostWnd* host = UiHost(hwnd))
        return host->ShowWindow(cmd);
    SOUI::detail::RemoteRequest request;
    request.kind = SOUI::detail::RemoteRequest::kShowWindow;
    request.hwnd = hwnd;
    request.cmd = cmd;
    // result starts at 0, which reads as FALSE.
    LRESULT result = 0;
    SOUI::detail::CallOtherProcess(request, &result);
    return static_cast<BOOL>(result);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (SOUI::SHostWnd* host = UiHost(hwnd))
        return host->SetWindowPos(insertAfter, x, y, cx, cy, flags);
    SOUI::detail::RemoteRequest request;
    request.kind = SOUI::detail::RemoteRequest::kSetWindowPos;
    request.hwnd = hwnd;
    request.insertAfter = insertAfter;
    request.x = x;
    request.y = y;
    request.cx = cx;
    request.cy = cy;
    request.flags = flags;
    LRESULT result = 0;
    SOUI::detail::CallOtherProcess(request, &result);
    return static_cast<BOOL>(result);
}

BOOL IsWindowVisible(HWND hwnd) {
    SOUI::SHostWnd* host = UiHost(hwnd);
    return host ? host->IsWindowVisible() : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    SOUI::SHostWnd* host = UiHost(hwnd);
    return host ? host->IsIconic() : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
    SOUI::SHostWnd* host = UiHost(hwnd);
    return host ? host->GetWindowRect(rc) : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd) {
    SOUI::SHostWnd* host = UiHost(hwnd);
    return host ? host->SetForegroundWindow() : FALSE;
}

HWND GetActiveWindow() {
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    return app && app->IsUiThread() ? app->GetActiveWindow() : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    SOUI::SHostWnd* host = UiHost(hwnd);
    return host ? host->DestroyWindow() : FALSE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* param, UINT) {
    if (action != SPI_GETWORKAREA || !param)
        return FALSE;
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    // With an application, its work area (set areas or the platform's with a default). Without one
    // the platform is asked directly, and an error gives FALSE with no default.
    if (app) {
        *static_cast<RECT*>(param) = RECT(app->GetWorkArea());
        return TRUE;
    }
    plat::ScreenRect area;
    if (plat::GetWorkArea(&area) != 0)
        return FALSE;
    *static_cast<RECT*>(param) = RECT{area.left, area.top, area.right, area.bottom};
    return TRUE;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // Before the kit is set up a standalone box is shown, with null text or caption passed as
    // empty strings.
    if (SOUI::SApplication::getSingletonPtr())
        return SOUI::SMessageBox(owner, text, caption, type);
    return SOUI::SStandaloneMessageBoxes::Show(text ? text : L"", caption ? caption : L"", type);
}

HIMC ImmGetContext(HWND hwnd) {
    // The token is the handle itself, and 0 for anything that is not a window.
    return IsWindow(hwnd) ? static_cast<HIMC>(hwnd) : 0;
}

// The token passed in is ignored; the window's own token, the one ImmGetContext gives, is returned
// as the one replaced.
HIMC ImmAssociateContext(HWND hwnd, HIMC) {
    return ImmGetContext(hwnd);
}

BOOL ImmReleaseContext(HWND hwnd, HIMC himc) {
    // TRUE only for a live window and a nonzero token.
    return IsWindow(hwnd) && himc != 0 ? TRUE : FALSE;
}

HRESULT OleInitialize(void*) {
    return S_OK;
}

void OleUninitialize() {}
