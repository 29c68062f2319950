// Opening web pages in the browser: only http:// and https:// addresses are opened
// (plat::shell::IsWebAddress); anything else is logged and ignored. The application's opener
// hands pages to the desktop's shell (SShellUrlOpener, set up by the program on a display) or,
// in tests and without a display, records them. Where the desktop's shell cannot be reached,
// or does not answer in time, the page is not opened at all, and the address is shown for the
// user to copy.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "kit/sstring.h"
#include "kit/wtypes.h"
#include "platform/shell.h"

namespace SOUI {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Opens a web address: 0 once it was handed over (or, for an opener that hands over in
    // the background, once that started), else a Win32 error number: kErrorInvalidParameter
    // (nothing opened) for an empty text or another scheme, kErrorBusy while an earlier
    // hand-over has not ended, else the error of the hand-over.
    virtual DWORD Open(const SStringW& url) = 0;
    // Open(url) == 0.
    bool OpenUrl(const SStringW& url) { return Open(url) == 0; }
};

// Hands web pages to the desktop's browser (plat::shell::OpenRequest) without holding the
// calling thread: Open returns 0 once the hand-over started. A page the desktop's shell did not
// take, or has not taken within answerMs real milliseconds (a hung Explorer never answers), is
// logged and goes to the not-taken handler with the hand-over's error (kErrorTimeout when it
// did not answer), on the UI thread while the message loop runs (never after it ended); it is
// not opened later. One hand-over at a time: while the last one's call into the shell has not
// returned (given up on or not), Open hands nothing over and returns kErrorBusy at once, so a
// shell that does not answer holds one worker, however often pages are asked for.
class SShellUrlOpener : public IUrlOpener {
public:
    using NotTakenHandler = std::function<void(const SStringW& url, DWORD error)>;
    static constexpr DWORD kAnswerMs = 5000;

    explicit SShellUrlOpener(NotTakenHandler notTaken = nullptr, DWORD answerMs = kAnswerMs);
    DWORD Open(const SStringW& url) override;

private:
    NotTakenHandler m_notTaken;
    DWORD m_answerMs;
    std::mutex m_mutex;
    std::optional<plat::shell::OpenRequest> m_inFlight;  // the last hand-over, under m_mutex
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
