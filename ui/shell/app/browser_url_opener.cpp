#include "ui/shell/app/browser_url_opener.h"

#include <thread>
#include <utility>

#include "common/masked_logger.h"
#include "platform/process.h"

CBrowserUrlOpener::CBrowserUrlOpener(std::wstring program) : m_program(std::move(program)) {}

bool CBrowserUrlOpener::OpenUrl(const SOUI::SStringW& url) {
    if (url.IsEmpty() || !SOUI::IsWebUrl(url))
        return false;
    plat::ProcessId pid = 0;
    const plat::DWORD error = plat::StartProcess(m_program, {L"xdg-open", url.str()}, &pid);
    if (error != 0) {
        g_logger->Warn(L"打开网页失败 %d: %s", static_cast<int>(error), url);
        return false;
    }
    // The opener hands the page to the browser and ends; its end is collected off the UI thread.
    std::thread([pid] { plat::WaitProcess(pid, plat::kInfinite); }).detach();
    return true;
}
