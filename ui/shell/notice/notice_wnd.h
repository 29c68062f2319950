// CNoticeWnd: the notice pop-up ("LAYOUT:XML_NOTICE"). A notice handed to its view slides the
// hidden window up from the bottom-right corner of the screen's work area; a notice that comes
// while it shows only replaces the texts. "查看" and a click on the text open the notice's link;
// "不再提示" keeps the notice from being shown again.
#pragma once

#include "kit/sbuttons.h"
#include "kit/sedit.h"
#include "kit/sstatics.h"
#include "ui/shell/view/view_window.h"

struct NoticeInfo;

class CNoticeWnd : public TViewWindow<SOUI::SHostWnd> {
public:
    // Registers the window's view as the controller's notice view.
    CNoticeWnd();

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // Shows the notice (a hidden window slides up).
    void ShowNotice(const NoticeInfo& notice);
    void PopUp();
    void OpenNoticeUrl();
    void SaveTipState();

    const SOUI::SStringW& GetLink() const { return m_strLink; }
    int IsInitialised() const { return m_bInitialised; }

private:
    LRESULT OnInitDialog();

    int m_bInitialised = 0;
    SOUI::SRichEdit* m_pContent = nullptr;
    SOUI::SStringW m_strLink;
    SOUI::SStatic* m_pTitle = nullptr;
    SOUI::SCheckBox* m_pTip = nullptr;
};
