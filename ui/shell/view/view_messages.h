// The private messages through which a window's view hands a worker's call to the window on
// the UI thread, and the window ID that the windows receiving worker events report.
//
// wparam carries the call's code and lparam its value, except for WM_VIEW_NODESELECT, whose
// node the view keeps (CWindowView::GetViewSelectedNode) and whose wparam is the value.
#pragma once

#include "kit/wtypes.h"

// The ID that the information window and both member centres report for themselves; every
// event their workers fire carries it as the sender's ID.
constexpr int VIEW_WINDOW_ID = 30000;

constexpr UINT WM_VIEW_BASE = WM_USER + 12345;
constexpr UINT WM_VIEW_LOGIN = WM_VIEW_BASE + 0;
constexpr UINT WM_VIEW_CONNECTION = WM_VIEW_BASE + 1;
constexpr UINT WM_VIEW_NODELIST = WM_VIEW_BASE + 2;
constexpr UINT WM_VIEW_UPDATECHECK = WM_VIEW_BASE + 5;
constexpr UINT WM_VIEW_UPDATEPROGRESS = WM_VIEW_BASE + 6;
constexpr UINT WM_VIEW_NOTICE = WM_VIEW_BASE + 8;
constexpr UINT WM_VIEW_NODESELECT = WM_VIEW_BASE + 13;
