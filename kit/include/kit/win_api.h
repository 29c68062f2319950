// Win32-shaped window functions over the kit's windows, in the global
// namespace where window code calls them. Handles are the kit's ids.
//
// SendMessageW, PostMessageW, PostQuitMessage and IsWindow may be called from
// any thread; the others act on the UI thread (elsewhere they fail).
//
// ShowWindow and SetWindowPos also reach the windows of other kit processes of
// the same user (a handle stored by another instance): the call runs on that
// process's UI thread, and one that shows and activates the window raises it
// above other programs. Without an application too; a handle no process owns
// any more fails (FALSE) at once.
#pragma once

#include "kit/wtypes.h"

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exitCode);
BOOL IsWindow(HWND hwnd);

BOOL ShowWindow(HWND hwnd, int cmd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rc);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL DestroyWindow(HWND hwnd);
// SPI_GETWORKAREA: param points to a RECT; the application's work area, or the
// platform's before there is one.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* param, UINT winIni);
// Input method and OLE: accepted and without effect (typing goes through the
// window system's text input). ImmGetContext gives a token for a window (0 for
// none), ImmAssociateContext the token it replaces.
using HIMC = uintptr_t;
HIMC ImmGetContext(HWND hwnd);
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// The kit's message box (see smessage_box.h); usable before the kit is set up.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
