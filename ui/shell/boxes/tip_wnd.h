// CTipWnd: the stop-to-exit prompt "停止代理才能退出，是否停止代理" of the main
// window, built from "LAYOUT:tipwnd". It places itself at a fixed offset from
// the main window's top-left corner, above other windows. Ends with 1 when the
// user agrees to stop ("btn_close", the yes button), 2 otherwise ("btn_close1",
// the close and the no button).
#pragma once

#include "kit/shost_dialog.h"

class CTipWnd : public SOUI::SHostDialog {
public:
    // The main window's screen top and left.
    CTipWnd(int top, int left);

    // Offset of the prompt from the main window's corner.
    static constexpr int kOffsetX = 38;
    static constexpr int kOffsetY = 237;

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

private:
    int m_nPage = 1;
    int m_nTop;
    int m_nLeft;
};
