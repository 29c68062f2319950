// Window calls that arrive from other processes, run on the UI thread.
#pragma once

#include "remote/remote_windows.h"

namespace SOUI {

class SApplication;

namespace detail {

// Runs the call on this process's window; a call that shows and activates the
// window also brings it in front of other programs' windows.
RemoteReply RunRemoteRequest(SApplication& app, const RemoteRequest& request);

// Sends the call to the process owning hwnd when that is not this process;
// false (and *result 0) when no window answers.
bool CallOtherProcess(const RemoteRequest& request, LRESULT* result);

}  // namespace detail
}  // namespace SOUI
