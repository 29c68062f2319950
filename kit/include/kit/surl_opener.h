// Opening web pages in the browser: only http:// and https:// addresses are opened
// (plat::shell::IsWebAddress); anything else is logged and ignored. The application's opener
// hands pages to the desktop's shell (SShellUrlOpener, set up by the program on a display) or,
// in tests and without a display, records them. Where the desktop's shell cannot be reached
// the page is not opened at all (plat::shell::kErrorDesktopShellUnreachable), and the caller
// shows the address for the user to copy.
#pragma once

#include <mutex>
#include <vector>

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Opens a web address: 0 once it was handed over, else a Win32 error number:
    // kErrorInvalidParameter (nothing opened) for an empty text or another scheme, else the
    // error of the hand-over (plat::shell::Open's).
    virtual DWORD Open(const SStringW& url) = 0;
    // Open(url) == 0.
    bool OpenUrl(const SStringW& url) { return Open(url) == 0; }
};

// Hands web pages to the desktop's browser (plat::shell::Open); a failed hand-over is logged.
class SShellUrlOpener : public IUrlOpener {
public:
    DWORD Open(const SStringW& url) override;
};

// Records the addresses it was asked to open.
class SRecordingUrlOpener : public IUrlOpener {
public:
    DWORD Open(const SStringW& url) override;
    std::vector<SStringW> Opened() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<SStringW> m_opened;
};

}  // namespace SOUI
