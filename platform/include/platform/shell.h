// Hands a web page to the desktop's browser, in the role of ShellExecuteExW with the "open"
// verb, but never in this process: on Windows the program runs elevated, and an elevated
// process's view of HKEY_CLASSES_ROOT holds the user's own classes (HKCU\Software\Classes),
// which any unelevated process of the user may write, so a program it started through a file
// association could be one another process chose. Only an http:// or https:// address (no
// control characters) is opened, never through a command line or a shell. It goes to the
// desktop's shell, which runs as the desktop's user:
//   Windows: Explorer, through its window's automation objects (calls into Explorer's process,
//            which answers them whenever it does: a hung Explorer never does);
//   Linux:   xdg-open, started without a shell with the address as its one argument; the
//            hand-over waits up to kOpenerWaitMs (real time) for it to end, and one still
//            running then (a browser it runs until closed) has taken the address.
// The result is 0 once the address was handed over, else a Win32 error number: 87 for any
// other target, and kErrorDesktopShellUnreachable when the desktop's shell could not be reached
// or did not take the address (Explorer gone, xdg-open missing or failing): nothing was opened,
// and the caller shows the address for the user to copy.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat::shell {

constexpr DWORD kErrorDesktopShellUnreachable = kRpcServerUnavailable;
constexpr DWORD kOpenerWaitMs = 3000;

// The hand-over on the calling thread: returns when the desktop's shell has answered, which on
// Windows has no bound. A thread that must not be held (a window's) uses OpenRequest.
DWORD Open(const std::wstring& url);

// The hand-over on a worker of its own. Copies share the request.
//
//   OpenRequest request = OpenRequest::Start(url);
//   request.Wait(realMs);
//   if (request.Abandon() != 0) ...  // not taken in time: show the address instead
class OpenRequest {
public:
    // Starts the hand-over (a target other than a web address ends at once with 87; a worker
    // that cannot be started, with the system's error).
    static OpenRequest Start(const std::wstring& url);

    // Waits up to `realMs` real milliseconds (another process answers: not scaled) for the
    // hand-over to end; true once it has.
    bool Wait(DWORD realMs) const;

    // The caller gives up waiting. Returns the hand-over's result when it ended first, else
    // kErrorTimeout; from then on the hand-over stops before the address reaches the shell, so
    // a shell that answers late opens nothing the caller no longer expects. A call into the
    // shell in progress runs on in the worker, which finishes on its own.
    DWORD Abandon() const;

private:
    struct State;
    explicit OpenRequest(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// True for a target Open accepts: a web address.
bool IsWebAddress(const std::wstring& target);

// Test hook (Linux): the program Open starts instead of xdg-open; "" restores xdg-open. (Both
// systems take the desktop's shell as unreachable with Config().skipDesktopShell, and as never
// answering while Config().holdDesktopShell is set.)
void SetOpenerForTest(const std::wstring& program);

}  // namespace plat::shell
