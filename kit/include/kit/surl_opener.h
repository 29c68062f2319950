// Opening web pages in the browser: only http:// and https:// addresses are opened
// (plat::shell::IsWebAddress); anything else is logged and ignored. The application's opener
// hands pages to the system (SShellUrlOpener, set up by the program on a display) or, in
// tests and without a display, records them.
#pragma once

#include <mutex>
#include <vector>

#include "kit/sstring.h"

namespace SOUI {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Opens a web address; false (nothing opened) for an empty text or another
    // scheme.
    virtual bool OpenUrl(const SStringW& url) = 0;
};

// Hands web pages to the desktop's browser (plat::shell::Open).
class SShellUrlOpener : public IUrlOpener {
public:
    // Also false when the system could not hand the page over (logged).
    bool OpenUrl(const SStringW& url) override;
};

// Records the addresses it was asked to open.
class SRecordingUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(const SStringW& url) override;
    std::vector<SStringW> Opened() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<SStringW> m_opened;
};

}  // namespace SOUI
