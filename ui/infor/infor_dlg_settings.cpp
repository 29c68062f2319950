// The proxy-mode radios and the node-change settings page.
#include "common/user_state.h"
#include "core/client_facade.h"
#include "ui/infor/infor_dlg.h"
#include "ui/shell/boxes/tip_box.h"

using namespace SOUI;

namespace {

// The shortest interval of the timed node change, in seconds.
constexpr int kMinSwitchInterval = 11;

}  // namespace

void CInforDlg::SelectProxyMode(int mode) {
    if (mode < 0 || mode > 2)
        return;
    // The controller's mode and the connection manager's chosen mode; the manager saves it,
    // on every call, also when the mode does not change.
    CClientFacade::GetInstance()->SetProxyMode(mode);
    if (m_pModes[mode])
        m_pModes[mode]->SetCheck(TRUE);
}

void CInforDlg::LoadSettings() {
    if (m_pNoSet)
        m_pNoSet->SetCheck(g_bIpSwitchOff.load() ? TRUE : FALSE);
    if (m_pTimedSet)
        m_pTimedSet->SetCheck(g_bTimedIpSwitch.load() ? TRUE : FALSE);
    if (m_pHotkeySet)
        m_pHotkeySet->SetCheck(g_bHotkeyIpSwitch.load() ? TRUE : FALSE);
    if (!g_bTimedIpSwitch.load()) {
        g_nIpSwitchInterval = 0;
        if (m_pIntervalEdit)
            m_pIntervalEdit->SetWindowText(L"");
    }
}

void CInforDlg::SaveSettings() {
    if (m_pTimedSet && m_pTimedSet->IsChecked()) {
        const int seconds = m_pIntervalEdit ? m_pIntervalEdit->GetWindowText().ToInt() : 0;
        if (seconds < kMinSwitchInterval) {
            CTipBox box(TIPBOX_MESSAGE, L"时间大于10秒");
            box.DoModal(m_hWnd);
            return;
        }
        g_bTimedIpSwitch = 1;
        g_nIpSwitchInterval = seconds;
    } else {
        g_bTimedIpSwitch = 0;
        g_nIpSwitchInterval = 0;
        if (m_pIntervalEdit)
            m_pIntervalEdit->SetWindowText(L"");
    }
    g_bHotkeyIpSwitch = m_pHotkeySet && m_pHotkeySet->IsChecked() ? 1 : 0;
    g_bIpSwitchOff = m_pNoSet && m_pNoSet->IsChecked() ? 1 : 0;
    SlideOut();
}
