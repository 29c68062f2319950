#include "core/open_url.h"

#include "common/ini_names.h"
#include "common/masked_logger.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/ui_hooks.h"
#include "platform/shell.h"
#include "platform/types.h"

using SOUI::SStringW;

void OpenUrl(const SStringW& url) {
    if (url.IsEmpty())
        return;
    if (!plat::shell::IsWebAddress(url.str())) {
        g_logger->Warn(L"不是网页地址，不打开: %s", url);
        return;
    }
    const plat::DWORD error = OpenCheckedUrl(url);
    if (error != 0)
        ShowUnopenedUrl(url, error);
}

void ShowUnopenedUrl(const SStringW& url, plat::DWORD error) {
    g_logger->Warn(L"浏览器未能打开网址(%d): %s", static_cast<int>(error), url);
    // A page told late (the desktop's shell did not answer in time) shows no box once the exit
    // has begun: the exit's waits would run it, and wait for the user.
    if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
        if (core->ExitHasBegun())
            return;
    ShowUrlToCopy(url);
}

void EscapeLineBreaks(SStringW& text) {
    text.Replace(L"\r\n", kNoticeLineBreak);
}

void UnescapeLineBreaks(SStringW& text) {
    text.Replace(kNoticeLineBreak, L"\r\n");
}
