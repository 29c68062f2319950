#include "kit/surl_opener.h"

#include "kit/sapplication.h"
#include "platform/errors.h"
#include "platform/shell.h"

namespace SOUI {
namespace {

// True for a web address; anything else but an empty text is logged.
bool AcceptWebUrl(const SStringW& url) {
    if (plat::shell::IsWebAddress(url.str()))
        return true;
    if (!url.IsEmpty())
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetLog().Warn(L"not a web address, not opened: %s", url.c_str());
    return false;
}

}  // namespace

DWORD SShellUrlOpener::Open(const SStringW& url) {
    if (!AcceptWebUrl(url))
        return plat::kErrorInvalidParameter;
    const DWORD error = plat::shell::Open(url.str());
    if (error != 0)
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetLog().Warn(L"web page not opened, error %u: %s", static_cast<unsigned>(error),
                               url.c_str());
    return error;
}

DWORD SRecordingUrlOpener::Open(const SStringW& url) {
    if (!AcceptWebUrl(url))
        return plat::kErrorInvalidParameter;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened.push_back(url);
    return 0;
}

std::vector<SStringW> SRecordingUrlOpener::Opened() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void SRecordingUrlOpener::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened.clear();
}

}  // namespace SOUI
