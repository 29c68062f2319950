#include "ui/shell/notice/notice_wnd.h"

#include "core/client_facade.h"
#include "core/open_url.h"
#include "kit/sevents.h"
#include "kit/win_api.h"
#include "service/notice_info.h"
#include "ui/shell/view/view_messages.h"

using namespace SOUI;

namespace {

constexpr int kRightGap = 20;
constexpr DWORD kSlideMs = 200;

}  // namespace

CNoticeWnd::CNoticeWnd() : TViewWindow(L"LAYOUT:XML_NOTICE", kForwardNotice) {
    // A close from the system hides it as "btn_close" does: the main window keeps it.
    SetCloseCommand(L"btn_close");
    RegisterView(ViewSlot::kNotice);
}

BOOL CNoticeWnd::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) {
    if (msg == WM_INITDIALOG) {
        lResult = OnInitDialog();
        return FALSE;  // the kit's own handling follows
    }
    if (msg == WM_VIEW_NOTICE) {
        lResult = 0;
        if (wp == 0 && lp)
            ShowNotice(*reinterpret_cast<const NoticeInfo*>(lp));
        return TRUE;
    }
    return FALSE;
}

LRESULT CNoticeWnd::OnInitDialog() {
    m_pContent = FindChildByName2<SRichEdit>(L"edit_content");
    m_pTitle = FindChildByName2<SStatic>(L"txt_title");
    m_pTip = FindChildByName2<SCheckBox>(L"btn_tip");
    // Clicks fall through to the link window beneath.
    if (m_pContent)
        m_pContent->SetAttribute(L"enable", L"0");
    m_bInitialised = 1;
    return 0;
}

void CNoticeWnd::ShowNotice(const NoticeInfo& notice) {
    if (m_pContent)
        m_pContent->SetWindowText(SStringW(L"    ") + notice.content);
    m_strLink = notice.url;
    if (m_pTitle)
        m_pTitle->SetWindowText(notice.title);
    if (!IsWindowVisible())
        PopUp();
}

void CNoticeWnd::PopUp() {
    // The bottom right corner of the work area of the main window's screen; moved off the
    // main window, or at least off its title bar and buttons, where the screen has room.
    const CRect work = GetScreenWorkArea();
    const CRect rc = GetWindowRect();
    SetWindowPos(0, work.right - rc.Width() - kRightGap, work.bottom - rc.Height(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    KeepOwnerClear(true);
    AnimateHostWindow(kSlideMs, AW_SLIDE | AW_VER_NEGATIVE);
}

void CNoticeWnd::OpenNoticeUrl() {
    OpenUrl(m_strLink);
}

void CNoticeWnd::SaveTipState() {
    // Written where the notice poller reads it too.
    CClientFacade::GetInstance()->SaveTipNotice(m_pTip && m_pTip->IsChecked() ? 1 : 0);
}

BOOL CNoticeWnd::_HandleEvent(EventArgs* evt) {
    if (!evt || evt->GetID() != EVT_CMD)
        return SHostWnd::_HandleEvent(evt);
    const SStringW& name = evt->nameFrom;
    if (name == L"btn_close")
        ShowWindow(SW_HIDE);
    else if (name == L"btn_see" || name == L"url_text")
        OpenNoticeUrl();
    else if (name == L"btn_tip")
        SaveTipState();
    else
        return SHostWnd::_HandleEvent(evt);
    return TRUE;
}
