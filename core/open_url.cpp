#include "core/open_url.h"

#include "common/ini_names.h"
#include "common/masked_logger.h"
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
    if (error == 0)
        return;
    g_logger->Warn(L"浏览器未能打开网址(%d): %s", static_cast<int>(error), url);
    ShowUrlToCopy(url);
}

void EscapeLineBreaks(SStringW& text) {
    text.Replace(L"\r\n", kNoticeLineBreak);
}

void UnescapeLineBreaks(SStringW& text) {
    text.Replace(kNoticeLineBreak, L"\r\n");
}
