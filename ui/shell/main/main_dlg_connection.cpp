// The main window's connection side: the buttons that drive the controller, the connection
// events and the UI states they select, the address texts and the timed node change.
#include <algorithm>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "service/proxy_node.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/main/main_dlg.h"

using namespace SOUI;

namespace {

// The checked mode's label is drawn in kBlue and the other in kWhite, by ApplyRadioColours,
// OnModeRandom, OnModeList and OnModeStateChanged alike.
constexpr wchar_t kBlue[] = L"#009bff";
constexpr wchar_t kWhite[] = L"#FFFFFF";
constexpr wchar_t kConnectingText[] = L"连接中...";
constexpr wchar_t kOneKeyText[] = L"一键换IP";
constexpr wchar_t kOneKeyColour[] = L"#00baff";
constexpr wchar_t kBusyColour[] = L"#ffffff";
constexpr wchar_t kIdleSkin[] = L"skin_main_brimla";
constexpr wchar_t kFailedSkin[] = L"skin_main_failure";
// Shown by code 6 only when the event carries no text of its own.
constexpr wchar_t kDroppedTip[] = L"检测到代理断开，请更换模式重新连接 谢谢!";
constexpr wchar_t kNoServerText[] = L"请重新刷新服务器列表";

// SetText and SetAttr skip a null window, so every step below may pass a member pointer that is
// null without a check of its own.
void SetText(SWindow* wnd, const SStringW& text) {
    if (wnd)
        wnd->SetWindowText(text);
}

void SetAttr(SWindow* wnd, const wchar_t* name, const wchar_t* value) {
    if (wnd)
        wnd->SetAttribute(name, value);
}

}  // namespace

// A radio that is null counts as unchecked, so with both missing both labels turn white.
void CMainDlg::ApplyRadioColours() {
    const bool random = m_pRadioRandom && m_pRadioRandom->IsChecked();
    const bool list = m_pRadioList && m_pRadioList->IsChecked();
    SetAttr(m_pHunLabel, L"colorText", random ? kBlue : kWhite);
    SetAttr(m_pLieLabel, L"colorText", list ? kBlue : kWhite);
}

// Clearing the flag lets the next ShowConnected start the timer again; without it a reconnect
// would keep the timer off.
void CMainDlg::KillIpSwitchTimer() {
    KillTimer(kIpSwitchTimer);
    g_bIpSwitchTimerOn = 0;
}

// States outside the range are ignored; every state from UI_STATE_STOPPED up counts as ended
// (stopped, failed, no server).
void CMainDlg::SetUiState(int state) {
    if (state < UI_STATE_CONNECT_REQUESTED || state > UI_STATE_NO_SERVER)
        return;
    ApplyUiLook(state);
    const bool ended = state >= UI_STATE_STOPPED;
    // ShowLocalAddress writes nothing while g_bConnected is set, so this shows the local address
    // only once the flag is already clear.
    if (state == UI_STATE_CONNECTING)
        ShowLocalAddress();
    if (ended) {
        if (state != UI_STATE_NO_SERVER)
            ShowLocalAddress();
        ApplyRadioColours();
        BringInforBack();
        m_pChildren->ShowInforPage(0);
        // The mode radios come back once nothing runs (state 6 is state 4 without the
        // address texts); a failed attempt keeps them as they were.
        if (state == UI_STATE_STOPPED || state == UI_STATE_NO_SERVER)
            SetAttr(m_pRadioWnd, L"enable", L"1");
        // Cleared after the ShowLocalAddress calls above, so in this call those calls write only
        // if the flag was already clear.
        g_bConnected = 0;
    }
    // Modal: the call returns only after the box is closed, with the look already applied.
    if (state == UI_STATE_NO_SERVER) {
        CTipBox box(TIPBOX_MESSAGE, kNoServerText);
        box.DoModal(m_hWnd);
    }
}

// Records the state in m_nUiState, which OnOneKeyConnect saves and RestoreLookBeforeConnect
// replays; busy states disable the button and the connecting window.
void CMainDlg::ApplyUiLook(int state) {
    m_nUiState = state;
    const bool busy = state == UI_STATE_CONNECT_REQUESTED || state == UI_STATE_CONNECTING ||
                      state == UI_STATE_STOPPING;
    const bool ended = state >= UI_STATE_STOPPED;

    if (state == UI_STATE_CONNECT_REQUESTED || state == UI_STATE_CONNECTING)
        SetText(m_pOneKeyBtn, kConnectingText);
    if (ended)
        SetText(m_pOneKeyBtn, kOneKeyText);
    // In the connected state the button's text colour is left as it was.
    if (state != UI_STATE_CONNECTED)
        SetAttr(m_pOneKeyBtn, L"colorText", ended ? kOneKeyColour : kBusyColour);

    // The idle picture tells a failed attempt apart by its image.
    SetAttr(m_pBrimla, L"skin",
            state == UI_STATE_FAILED || state == UI_STATE_NO_SERVER ? kFailedSkin : kIdleSkin);
    SetShown(m_pBrimla, state == UI_STATE_CONNECT_REQUESTED || ended);
    SetShown(m_pGif, state == UI_STATE_CONNECTING || state == UI_STATE_STOPPING);
    SetShown(m_pSucess, state == UI_STATE_CONNECTED);

    SetShown(m_pConnectingWin, state != UI_STATE_CONNECTED);
    SetAttr(m_pConnectingWin, L"enable", busy ? L"0" : L"1");
    SetAttr(m_pOneKeyBtn, L"enable", busy ? L"0" : L"1");
    SetShown(m_pBreakWin, state == UI_STATE_CONNECTED);
    // The stop link appears while connecting and goes away when stopping or ended; a connect
    // request or the connected state leaves it as it is.
    if (state == UI_STATE_CONNECTING)
        SetShown(m_pStopLink, true);
    else if (state == UI_STATE_STOPPING || ended)
        SetShown(m_pStopLink, false);
}

// Replays only the saved look and texts: unlike SetUiState it enables no radios, clears no
// g_bConnected and shows no box.
void CMainDlg::RestoreLookBeforeConnect() {
    ApplyUiLook(m_lookBeforeConnect.state);
    SetText(m_pInfor, m_lookBeforeConnect.location);
    SetText(m_pInforIp, m_lookBeforeConnect.address);
}

// Does nothing while connected, so the public address shown then is kept; a location "X" becomes
// "本地归属地：X".
void CMainDlg::ShowLocalAddress() {
    if (g_bConnected)
        return;
    SStringW where;
    where.Format(L"本地归属地：%s", g_userInfo.strLocation.c_str());
    SStringW ip;
    ip.Format(L"IP：%s", g_strClientIp.c_str());
    SetText(m_pInfor, where);
    SetText(m_pInforIp, ip);
}

namespace {

// Writes only while connected; it is the counterpart of ShowLocalAddress for the tunnel's public
// address.
void ShowPublicIp(SWindow* location, SWindow* address) {
    if (!g_bConnected)
        return;
    SStringW where;
    where.Format(L"归属地：%s", g_strPublicIpLocation.c_str());
    SStringW ip;
    ip.Format(L"IP：%s", g_strPublicIp.c_str());
    SetText(location, where);
    SetText(address, ip);
}

}  // namespace

// The texts are written before the state is applied; ShowConnected itself does not set
// g_bConnected.
void CMainDlg::ShowConnected() {
    SetShown(m_pInforIp, true);
    SetShown(m_pInforWin, true);
    ShowPublicIp(m_pInfor, m_pInforIp);
    if (g_bHotkeyIpSwitch)
        SetAttr(m_pChangeIpBtn, L"accel", L"ctrl+n");
    SetUiState(UI_STATE_CONNECTED);
    // The timed switch wins over the hotkey: its accelerator is cleared again. g_bIpSwitchTimerOn
    // keeps a repeated code 3 from restarting the countdown.
    if (g_bTimedIpSwitch && !g_bIpSwitchTimerOn) {
        SetAttr(m_pChangeIpBtn, L"accel", L"");
        g_bIpSwitchTimerOn = 1;
        KillTimer(kIpSwitchTimer);
        // Never shorter than the settings page allows, whatever the stored value says.
        const int seconds = std::max(g_nIpSwitchInterval.load(), kMinIpSwitchSeconds);
        // Seconds to milliseconds: an interval of 300 gives a timer of 300000 ms.
        SetTimer(kIpSwitchTimer, static_cast<UINT>(seconds) * 1000u);
        g_logger->Info(L"开启定时器 %d", seconds);
    }
    SetAttr(m_pRadioWnd, L"enable", L"0");
    if (m_pChildren->IsInforVisible())
        m_pChildren->HideInfor();
}

// Puts the list mode back and enables the radios before the stopping look is applied.
void CMainDlg::ShowStopCountdown(int seconds) {
    g_bConnected = 0;
    if (m_pRadioList)
        m_pRadioList->SetCheck(TRUE);
    ApplyRadioColours();
    m_pChildren->ShowInforPage(0);
    SetAttr(m_pRadioWnd, L"enable", L"1");
    SetUiState(UI_STATE_STOPPING);
    SetAttr(m_pOneKeyBtn, L"colorText", kBusyColour);
    SStringW text;
    text.Format(L"停止代理 %d...", seconds);
    // Overwrites the button text SetUiState left: a value of 3 reads "停止代理 3...".
    SetText(m_pOneKeyBtn, text);
    g_bConnected = 0;
}

// The event's code comes in the WPARAM and its value in the LPARAM; codes not listed are ignored
// and the result is always 0.
LRESULT CMainDlg::OnConnectionMessage(LPARAM value, WPARAM code) {
    switch (code) {
        // Code 1 also clears the connected flag; code 2 only shows the connecting look.
        case 1:
            g_bConnected = 0;
            SetUiState(UI_STATE_CONNECTING);
            break;
        case 2:
            SetUiState(UI_STATE_CONNECTING);
            break;
        case 3:
            ShowConnected();
            break;
        case 4:
            ShowStopCountdown(static_cast<int>(value));
            break;
        case 5:
            SetUiState(UI_STATE_STOPPED);
            break;
        case 6: {
            SetUiState(UI_STATE_STOPPED);
            // The timer is killed so no timed node change fires after a drop.
            KillIpSwitchTimer();
            StoreRect();
            // The text the event carries (the controller's fixed one when it carries none).
            g_strOfflineTip = value ? reinterpret_cast<const wchar_t*>(value) : kDroppedTip;
            // Once the exit has begun (it joins the stop of a drop) no window shows any more.
            const CClientCore* core = CClientFacade::GetInstance()->GetCore();
            if (!core || !core->ExitHasBegun())
                m_pChildren->ShowOffline(m_hWnd);
            g_bConnected = 0;
            break;
        }
        case 7:
            SetUiState(UI_STATE_NO_SERVER);
            break;
        // A failed attempt: a value of 5 gives the tip "错误码: 5 请选择其他模式尝试", shown in the offline
        // window.
        case 8: {
            SetUiState(UI_STATE_FAILED);
            SStringW tip;
            // The code of this failure, as the event carries it (not the last dial's).
            tip.Format(L"错误码: %d 请选择其他模式尝试", static_cast<int>(value));
            g_strOfflineTip = tip;
            StoreRect();
            m_pChildren->ShowOffline(m_hWnd);
            g_bConnected = 0;
            break;
        }
        // Codes 9 and 10 only clear the flag; 10 also hides the stop link.
        case 9:
            g_bConnected = 0;
            break;
        case 10:
            SetShown(m_pStopLink, false);
            g_bConnected = 0;
            break;
        // Codes 11 and 12 show the failed look without any tip window.
        case 11:
        case 12:
            SetUiState(UI_STATE_FAILED);
            break;
        case 13:
            // The controller refused this window's connect (one runs, or a stop runs): the
            // buttons come back as they were. A node switch's refused connect leaves the look
            // to the stop that refused it.
            if (m_bConnectPending)
                RestoreLookBeforeConnect();
            break;
        // The push thread sends code 17 (kKickCode) for a forced log-out.
        case 17:
            OnKicked();
            break;
        // Refreshes the public address texts, only while connected.
        case 22:
            if (g_bConnected) {
                SetShown(m_pInforIp, true);
                SetShown(m_pInforWin, true);
                ShowPublicIp(m_pInfor, m_pInforIp);
            }
            break;
        default:
            break;
    }
    return 0;
}

// Without a selected node nothing changes; while connected the texts keep the public address and
// only the two windows are shown.
LRESULT CMainDlg::OnNodeSelectMessage() {
    const ProxyNode* node = GetViewSelectedNode();
    if (!node)
        return 0;
    SetShown(m_pInforIp, true);
    SetShown(m_pInforWin, true);
    if (!g_bConnected) {
        SStringW where;
        where.Format(L"归属地：%s", node->server_name.c_str());
        SStringW ip;
        ip.Format(L"IP：%s", node->server_ip.c_str());
        SetText(m_pInfor, where);
        SetText(m_pInforIp, ip);
    }
    return 0;
}

// Other timers go to the base window.
void CMainDlg::OnTimer(UINT_PTR id) {
    if (id != kIpSwitchTimer) {
        SHostWnd::OnTimer(id);
        return;
    }
    // The flag is cleared before the switch, so later ticks or presses start no second switch
    // until it is set again; the exit steps take a connected core with this flag clear as a switch
    // in progress.
    if (g_bConnected) {
        g_bConnected = 0;
        CClientFacade::GetInstance()->SwitchNode();
        g_logger->Info(L"定时器切换IP");
    } else {
        g_logger->Info(L"定时器没切换IP");
    }
}

// Saves the look and texts for a refusal (code 13), then clears the address texts while the
// connect runs.
void CMainDlg::OnOneKeyConnect() {
    m_lookBeforeConnect.state = m_nUiState;
    m_lookBeforeConnect.location = m_pInfor ? m_pInfor->GetWindowText() : SStringW();
    m_lookBeforeConnect.address = m_pInforIp ? m_pInforIp->GetWindowText() : SStringW();
    SetText(m_pInfor, L"");
    SetText(m_pInforIp, L"");
    g_bConnected = 0;
    m_pChildren->HideOffline();
    SetUiState(UI_STATE_CONNECT_REQUESTED);
    // The controller tells its answer (code 1, or 13 for a refusal) before it returns.
    m_bConnectPending = true;
    CClientFacade::GetInstance()->StartConnect();
    m_bConnectPending = false;
}

// The timer is killed before the stop so no timed switch starts during it.
void CMainDlg::OnBreak() {
    g_bConnected = 0;
    KillIpSwitchTimer();
    SetAttr(m_pRadioWnd, L"enable", L"1");
    CClientFacade::GetInstance()->StopProxy();
}

// Only while connected; clearing the flag makes further presses do nothing until a connection is
// reported again.
void CMainDlg::OnChangeIp() {
    if (!g_bConnected)
        return;
    g_bConnected = 0;
    CClientFacade::GetInstance()->SwitchNode();
}

void CMainDlg::OnForceStop() {
    SetShown(m_pStopLink, false);
    g_bConnected = 0;
    KillIpSwitchTimer();
    SetAttr(m_pRadioWnd, L"enable", L"1");
    // The forced stop marks the failed dial that follows as not to be reported.
    CClientFacade::GetInstance()->ForceStopProxy();
}

// Random mode hides the info page; list mode shows its first page.
void CMainDlg::OnModeRandom() {
    SetAttr(m_pHunLabel, L"colorText", kBlue);
    SetAttr(m_pLieLabel, L"colorText", kWhite);
    if (m_pChildren->IsInforVisible())
        m_pChildren->HideInfor();
}

void CMainDlg::OnModeList() {
    SetAttr(m_pHunLabel, L"colorText", kWhite);
    SetAttr(m_pLieLabel, L"colorText", kBlue);
    m_pChildren->ShowInforPage(0);
}

void CMainDlg::OnModeStateChanged(EventArgs* evt) {
    auto* changed = EventCast<EventSwndStateChanged>(evt);
    // Reacts only when the check bit changed and is now set, so the other radio losing its check
    // does nothing.
    if (!changed || !changed->CheckState(WndState_Check) || !(changed->dwNewState & WndState_Check))
        return;
    // Only "radio2_1" counts as random mode; any other name colours the list label.
    const bool random = changed->nameFrom.CompareNoCase(L"radio2_1") == 0;
    SetAttr(m_pHunLabel, L"colorText", random ? kBlue : kWhite);
    SetAttr(m_pLieLabel, L"colorText", random ? kWhite : kBlue);
}
