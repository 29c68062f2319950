// Opening web pages in the browser: only http:// and https:// addresses are
// opened; anything else is logged and ignored. The platform layer has no URL
// opening yet, so the kit holds this seam; the headless opener records.
#pragma once

#include <mutex>
#include <vector>

#include "kit/sstring.h"

namespace SOUI {

// True for a text that starts with "http://" or "https://" (any letter case).
bool IsWebUrl(const SStringW& url);

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Opens a web address; false (nothing opened) for an empty text or another
    // scheme.
    virtual bool OpenUrl(const SStringW& url) = 0;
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
