// Opens web pages in the user's browser: the desktop's opener program started with the address
// as its one argument (no shell, so nothing in the address is interpreted). Only http:// and
// https:// addresses are opened. The program's kit uses it on a display.
#pragma once

#include <string>

#include "kit/surl_opener.h"

class CBrowserUrlOpener : public SOUI::IUrlOpener {
public:
    explicit CBrowserUrlOpener(std::wstring program = L"/usr/bin/xdg-open");

    // False for an empty or non-web address, or when the opener program cannot be started.
    bool OpenUrl(const SOUI::SStringW& url) override;

private:
    std::wstring m_program;
};
