#include "kit/surl_opener.h"

#include "kit/sapplication.h"

namespace SOUI {

bool IsWebUrl(const SStringW& url) {
    return url.Left(7).CompareNoCase(L"http://") == 0 ||
           url.Left(8).CompareNoCase(L"https://") == 0;
}

bool SRecordingUrlOpener::OpenUrl(const SStringW& url) {
    if (!IsWebUrl(url)) {
        if (!url.IsEmpty())
            if (SApplication* app = SApplication::getSingletonPtr())
                app->GetLog().Warn(L"not a web address, not opened: %s", url.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened.push_back(url);
    return true;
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
