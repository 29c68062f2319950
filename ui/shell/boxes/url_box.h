// CUrlBox: the box of "LAYOUT:XML_URLBOX" that shows a web address the browser could not be
// opened with (the desktop's shell was out of reach or did not answer in time, and the elevated
// program opens nothing itself), in a read-only edit whose text is selected at the start, so the
// user copies it with Ctrl+C or the edit's menu. Ends with 1 (OK) or 2 (closed).
//
//   CUrlBox box(url);
//   box.DoModal(owner);
#pragma once

#include "kit/shost_dialog.h"

class CUrlBox : public SOUI::SHostDialog {
public:
    explicit CUrlBox(const SOUI::SStringW& url);

    const SOUI::SStringW& GetUrl() const { return m_strUrl; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

private:
    SOUI::SStringW m_strUrl;
};
