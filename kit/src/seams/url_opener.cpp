#include "kit/surl_opener.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kit/sapplication.h"
#include "loop/msg_core.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/thread.h"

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

// A page the shell did not take, told on the UI thread; a loop that has ended tells nothing.
void TellNotTaken(const std::shared_ptr<detail::MsgCore>& core, const std::wstring& page,
                  DWORD error, const SShellUrlOpener::NotTakenHandler& notTaken) {
    const std::function<LRESULT()> tell = [&page, error, &notTaken]() -> LRESULT {
        const SStringW url(page.c_str());
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetLog().Warn(L"web page not opened, error %u: %s", static_cast<unsigned>(error),
                               url.c_str());
        if (notTaken)
            notTaken(url, error);
        return 0;
    };
    if (core)
        core->Invoke(tell);
    else if (notTaken)
        notTaken(SStringW(page.c_str()), error);
}

}  // namespace

SShellUrlOpener::SShellUrlOpener(NotTakenHandler notTaken, DWORD answerMs)
    : m_notTaken(std::move(notTaken)), m_answerMs(answerMs) {}

DWORD SShellUrlOpener::Open(const SStringW& url) {
    if (!AcceptWebUrl(url))
        return plat::kErrorInvalidParameter;
    std::optional<plat::shell::OpenRequest> started;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The last call into the shell has not returned (a hung Explorer): no second worker
        // waits behind it.
        if (m_inFlight && !m_inFlight->Wait(0))
            return plat::kErrorBusy;
        m_inFlight = started = plat::shell::OpenRequest::Start(url.str());
    }
    const plat::shell::OpenRequest& request = *started;
    // The answer is awaited off the calling thread, which may be the UI thread.
    DWORD error = 0;
    plat::ThreadHandle::Start(
        L"ShellAnswer",
        [request, core = detail::CurrentMsgCore(), page = url.str(), notTaken = m_notTaken,
         answerMs = m_answerMs] {
            request.Wait(answerMs);
            const DWORD result = request.Abandon();
            if (result != 0)
                TellNotTaken(core, page, result, notTaken);
        },
        &error);
    if (error == 0)
        return 0;
    // Nothing waits for the answer: the page goes no further than it went.
    return request.Abandon() == 0 ? 0 : error;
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
