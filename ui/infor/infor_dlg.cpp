/*
 * Implements the information window: it routes native messages and UI events, binds its child
 * controls and adapters, and carries out the controller's node-list and connection notifications
 * on the UI thread. OnInitDialog starts the areas worker. That worker waits for the global areas
 * thread to end, then sends kConnAreasReady, and the UI thread answers by taking the first
 * province as the choice and refreshing the nodes. Choosing a province or a city resets the page
 * to 1 and refreshes through the facade. WM_DESTROY and the destructor both run EndWorkers, which
 * sets m_bClosing, detaches the view, signals both stop events and waits a bounded time for each
 * worker.
 */
#include "ui/infor/infor_dlg.h"

#include "common/file_version.h"
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "kit/scombo_view.h"
#include "kit/sevents.h"
#include "kit/smessage_loop.h"
#include "kit/stab_ctrl.h"
#include "kit/win_api.h"
#include "ui/infor/areas_name_adapter.h"
#include "ui/infor/proxy_node_adapter.h"
#include "ui/shell/view/thread_events.h"

using namespace SOUI;

namespace {

// Node-list view codes.
constexpr int kNodeListShown = 0;
// Failed (2) and message (5) only hide the pager and redraw the list; shown (0) and pinged (8)
// also show it.
constexpr int kNodeListFailed = 2;
constexpr int kNodeListMessage = 5;
constexpr int kNodeListPinged = 8;
// Connection codes the window acts on.
constexpr int kConnOnlineElsewhere = 11;
// AreasReadyThread sends this code itself once the provinces are loaded.
constexpr int kConnAreasReady = 20;

// How long the window's destruction waits for each of its workers (they end at once when
// told; the bound keeps the exit from hanging on a stuck request).
constexpr DWORD kWorkerEndMs = 5000;

// The first kPagerSlots names are the slot buttons and the next kPagerSlots their click targets;
// for example, slot 1 pairs radio_shuzi_1 with radio_shuzi_11.
const wchar_t* const kPageButtons[] = {
    L"radio_shuzi_1",  L"radio_shuzi_2",  L"radio_shuzi_3",  L"radio_shuzi_4",  L"radio_shuzi_5",
    L"radio_shuzi_6",  L"radio_shuzi_7",  L"radio_shuzi_11", L"radio_shuzi_12", L"radio_shuzi_13",
    L"radio_shuzi_14", L"radio_shuzi_15", L"radio_shuzi_16", L"radio_shuzi_17",
};

}  // namespace

CInforDlg::CInforDlg() : TViewWindow(L"LAYOUT:XML_INFOR", kForwardConnection | kForwardNodeList) {}

CInforDlg::~CInforDlg() {
    // If WM_DESTROY already ended the workers, the thread handles are empty here and nothing is
    // waited for.
    EndWorkers();
}

SWindow* CInforDlg::Child(const wchar_t* name) const {
    return FindChildByName(name);
}

void CInforDlg::SetShown(const wchar_t* name, bool shown) {
    if (SWindow* wnd = Child(name))
        wnd->SetVisible(shown ? TRUE : FALSE, TRUE);
}

void CInforDlg::SetText(const wchar_t* name, const SStringW& text) {
    if (SWindow* wnd = Child(name))
        wnd->SetWindowText(text.c_str());
}

// --- messages and events ------------------------------------------------------------------------

BOOL CInforDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) {
    switch (msg) {
        case WM_INITDIALOG:
            OnInitDialog();
            // The message is marked unhandled so that the base handling still sees it after the
            // controls are bound.
            SetMsgHandled(FALSE);
            return TRUE;
        case WM_CLOSE:
            // Closing only slides the window out; the window itself stays alive.
            SlideOut();
            lResult = 0;
            return TRUE;
        case WM_LBUTTONDOWN:
            // A click anywhere hides the error labels and then passes on as usual.
            HideErrorLabels();
            SetMsgHandled(FALSE);
            return TRUE;
        case WM_VIEW_NODELIST:
            // Only codes 0 to 8 belong to the node list; larger values are left to the default
            // handling.
            if (wp > 8)
                return FALSE;
            OnNodeListMessage(static_cast<int>(wp), static_cast<intptr_t>(lp));
            lResult = 0;
            return TRUE;
        case WM_VIEW_CONNECTION:
            OnConnectionMessage(static_cast<int>(wp));
            lResult = 0;
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CInforDlg::HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // The workers end before the base handler destroys the window, so none of them sends to a
    // window that is gone.
    if (msg == WM_DESTROY)
        EndWorkers();
    return TViewWindow::HandleKitMessage(msg, wp, lp);
}

BOOL CInforDlg::_HandleEvent(EventArgs* evt) {
    return OnHandleEvent(evt);
}

BOOL CInforDlg::OnHandleEvent(EventArgs* evt) {
    if (!evt)
        return FALSE;
    if (evt->GetID() == EVT_THREAD_CODE) {
        // Thread-code events that did not come from this view window are refused.
        if (!IsViewWindowEvent<EventThreadCode>(evt))
            return FALSE;
        OnSmsCountdownTick(evt);
        return TRUE;
    }
    if (evt->GetID() != EVT_CMD)
        return FALSE;
    const SStringW& name = evt->nameFrom;
    if (name == L"btn_close_infor") {
        SlideOut();
    } else if (name == L"btn_online_close") {
        CloseOnlinePanels();
    } else if (name == L"btn_noterefresh_advance1") {
        RefreshNodeList();
    } else if (name == L"proxyMode1") {
        SelectProxyMode(0);
    } else if (name == L"proxyMode2") {
        SelectProxyMode(1);
    } else if (name == L"proxyMode3") {
        SelectProxyMode(2);
    } else if (name == L"btn_off_line") {
        ShowOfflineCodePanel();
    } else if (name == L"phone_login_infor") {
        SubmitPhone();
    } else if (name == L"get_code_login_infor") {
        SendSmsCode();
    } else if (name == L"btn_prev") {
        OnPrevPage();
    } else if (name == L"btn_next") {
        OnNextPage();
    } else if (name == L"save_set_btn") {
        SaveSettings();
    } else if (name == L"btn_copy_log") {
        CopyLog();
    } else if (name == L"btn_vpn_fix") {
        RepairNetwork();
    } else {
        for (int k = 1; k <= kPagerSlots; ++k) {
            // With k = 1 this matches kPageButtons[7], radio_shuzi_11, and opens slot 1; a name
            // matching nothing returns FALSE so the event goes on.
            if (name == kPageButtons[kPagerSlots + k - 1]) {
                OnPagerSlot(k);
                return TRUE;
            }
        }
        return FALSE;
    }
    return TRUE;
}

// --- initialisation ------------------------------------------------------------------------------

void CInforDlg::OnInitDialog() {
    RegisterView(ViewSlot::kInfor);

    CFileVersion version;
    SStringW text;
    // If kernel32.dll cannot be opened, the OS version stays empty; it is trimmed and handed to
    // the facade either way.
    if (version.Open(L"kernel32.dll"))
        text = version.GetShortFileVersion();
    text.Trim();
    m_strOsVersion = text;
    CClientFacade::GetInstance()->SetOsVersion(m_strOsVersion);

    m_pCityCue = Child(L"chengshi_cueText");
    m_pTab = Child(L"tab_infor");
    m_pSearchEdit = Child(L"line_search_edit");
    if (m_pSearchEdit)
        m_pSearchEdit->subscribeEvent(EVT_RE_NOTIFY,
                                      Subscriber(&CInforDlg::OnSearchTextChanged, this));

    m_pProvinceCombo = Child(L"cbx_account_sheng");
    if (auto* combo = sobj_cast<SComboView>(m_pProvinceCombo)) {
        SAutoRefPtr<CAreasNameAdapter> adapter(new CAreasNameAdapter(this), FALSE);
        combo->GetListView()->SetAdapter(adapter.get());
        // Provinces start on the first row, while the city list starts with no selection until a
        // province is chosen.
        combo->SetCurSel(0);
    }
    if (auto* combo = FindChildByName2<SComboView>(L"cbx_account_shi")) {
        SAutoRefPtr<CAreasShiNameAdapter> adapter(new CAreasShiNameAdapter(this), FALSE);
        combo->GetListView()->SetAdapter(adapter.get());
        combo->SetCurSel(-1);
    }
    m_pNodeList = FindChildByName2<SListView>(L"list_advance");
    if (m_pNodeList) {
        SAutoRefPtr<CProxyNodeAdvanceAdpater> adapter(
            new CProxyNodeAdvanceAdpater(this, m_pNodeList), FALSE);
        m_pNodeList->SetAdapter(adapter.get());
    }

    m_pOnlinePanel = Child(L"dlg_mulite_online");
    m_pCodePanel = Child(L"dlg_mulite_online1");
    m_pLogText = Child(L"log_txt");
    if (m_pLogText)
        m_pLogText->EnableWindow(FALSE, TRUE);
    m_pLogStatus = Child(L"copy_log_infor");
    m_pRepairText = Child(L"vpn_fix_infor");
    m_pModes[0] = Child(L"proxyMode1");
    m_pModes[1] = Child(L"proxyMode2");
    m_pModes[2] = Child(L"proxyMode3");

    SelectProxyMode(0);

    for (int k = 0; k < kPagerSlots; ++k) {
        m_pSlots[k] = Child(kPageButtons[k]);
        // Target index kPagerSlots + k matches the lookup in OnHandleEvent, and the labels are
        // named text_shuzi_1 to text_shuzi_7.
        m_pSlotTargets[k] = Child(kPageButtons[kPagerSlots + k]);
        SStringW label;
        label.Format(L"text_shuzi_%d", k + 1);
        m_pSlotLabels[k] = Child(label.c_str());
    }
    m_pHotkeySet = Child(L"changIP_name");
    m_pTimedSet = Child(L"time_change_ip");
    m_pNoSet = Child(L"no_set");
    m_pIntervalEdit = Child(L"time_change_ip_edit");

    // The stop event exists before the worker starts, because the worker waits on it together with
    // the areas thread.
    m_hAreasStop = plat::EventHandle::Create(true, false);
    m_hAreasThread = plat::ThreadHandle::Start([this] { return AreasReadyThread(); });
}

plat::DWORD CInforDlg::AreasReadyThread() {
    // The handle is copied so the worker waits on its own reference to the global thread.
    plat::ThreadHandle areas = g_hAreasThread;
    if (areas) {
        // Also ends when the window goes first.
        const DWORD woke =
            plat::WaitForMultipleObjects({areas, m_hAreasStop}, false, plat::kInfinite);
        // Any other wake, whether the stop event or a failed wait, ends the worker without a
        // message.
        if (woke != plat::kWaitObject0)
            return 0;
        // The global is cleared so that a later wait finds no handle and goes straight on.
        g_hAreasThread = plat::ThreadHandle();
    }
    if (m_bClosing.load())
        return 0;
    if (CClientFacade::GetInstance()->GetProvinceList().empty())
        return 0;
    // The UI thread takes the first province as the choice (the ids are written there only).
    const HWND hwnd = GetViewWindow();
    if (hwnd && !m_bClosing.load())
        SendMessageW(hwnd, WM_VIEW_CONNECTION, kConnAreasReady, 0);
    return 0;
}

void CInforDlg::EndWorkers() {
    // This is set first so that OnConnectionMessage and the areas worker both see the window
    // closing.
    m_bClosing = 1;
    DetachView();
    if (m_hSmsStop)
        m_hSmsStop.Set();
    if (m_hAreasStop)
        m_hAreasStop.Set();
    for (plat::ThreadHandle* worker : {&m_hAreasThread, &m_hSmsThread}) {
        // Each worker gets at most kWorkerEndMs; its handle is cleared whether or not it ended in
        // time.
        if (*worker)
            WaitWithPump(*worker, kWorkerEndMs);
        *worker = plat::ThreadHandle();
    }
    RemoveThreadEvent<EventThreadCode>();
}

// --- pages ------------------------------------------------------------------------------------

void CInforDlg::ShowPage(int page) {
    if (auto* tab = sobj_cast<STabCtrl>(m_pTab))
        tab->SetCurSel(page);
    // Pages 3 and 1 reload their contents every time they are shown.
    if (page == 3)
        ShowServiceStatus();
    else if (page == 1)
        LoadSettings();
    SlideIn();
}

void CInforDlg::SlideIn() {
    // A visible window neither moves nor animates again.
    if (IsWindowVisible())
        return;
    KeepInWorkArea();  // the screen may have changed since it was placed
    AnimateHostWindow(kSlideMs, kSlideIn);
}

void CInforDlg::SlideOut() {
    if (IsWindowVisible())
        AnimateHostWindow(kSlideMs, kSlideOut);
}

// --- view operations --------------------------------------------------------------------------

void CInforDlg::OnNodeListFilter(intptr_t code, intptr_t) {
    // The search box's events are muted while the list redraws, and only filter codes 1 and 2
    // cause a redraw.
    if (m_pSearchEdit)
        m_pSearchEdit->SetEventMute(TRUE);
    if (code == 1 || code == 2) {
        HidePagerButtons();
        if (m_pNodeList && m_pNodeList->GetAdapter())
            static_cast<CProxyNodeAdpater*>(m_pNodeList->GetAdapter())->notifyDataSetChanged();
    }
    if (m_pSearchEdit)
        m_pSearchEdit->SetEventMute(FALSE);
}

void CInforDlg::OnSelectedNode(intptr_t code, intptr_t) {
    // The code names a record the refresh worker may rebuild: take a copy under the lock.
    ProxyNode node;
    // Code 0 clears the selection, and so does a failed copy.
    if (code != 0 && CClientFacade::GetInstance()->CopySelectedNode(&node))
        m_selectedNode = std::move(node);
    else
        m_selectedNode.reset();
}

void CInforDlg::OnConnectionMessage(int code) {
    if (m_bClosing.load())
        return;
    if (code == kConnOnlineElsewhere) {
        ShowOnlinePanel();
    } else if (code == kConnAreasReady) {
        const std::vector<AreaInfo> provinces = CClientFacade::GetInstance()->GetProvinceList();
        // Only the UI thread writes the province id; the adapter is reloaded and row 0 selected to
        // match it.
        if (!provinces.empty())
            g_strProvinceId = provinces.front().ID;
        RefreshNodeList();
        // The provinces have arrived: the list shows them, the first as the choice.
        if (auto* combo = sobj_cast<SComboView>(m_pProvinceCombo)) {
            if (auto* adapter = static_cast<CAreasNameAdapter*>(combo->GetListView()->GetAdapter()))
                adapter->notifyDataSetChanged();
            combo->SetCurSel(0);
        }
    }
}

void CInforDlg::OnNodeListMessage(int code, intptr_t value) {
    switch (code) {
        case kNodeListShown:
        case kNodeListPinged:
            // The value is keepSelection: 0 moves the selection back to the first row, and any
            // other value keeps it.
            ShowNodeList(static_cast<int>(value));
            if (m_pNodeList)
                m_pNodeList->SetFocus();
            break;
        case kNodeListFailed:
        case kNodeListMessage:
            HidePagerButtons();
            if (m_pNodeList && m_pNodeList->GetAdapter())
                static_cast<CProxyNodeAdpater*>(m_pNodeList->GetAdapter())->notifyDataSetChanged();
            break;
        default:
            break;
    }
}

// --- node list ----------------------------------------------------------------------------------

void CInforDlg::RefreshNodeList() {
    // The search text is emptied before the facade refreshes the list.
    if (m_pSearchEdit)
        m_pSearchEdit->SetWindowText(L"");
    CClientFacade::GetInstance()->RefreshNodeList();
}

void CInforDlg::ShowNodeList(int keepSelection) {
    if (!m_pNodeList)
        return;
    m_pNodeList->SetVisible(TRUE, TRUE);
    if (keepSelection == 0)
        m_pNodeList->SetSel(0, FALSE);
    HidePagerButtons();
    if (m_pNodeList->GetAdapter())
        static_cast<CProxyNodeAdpater*>(m_pNodeList->GetAdapter())->notifyDataSetChanged();
}

void CInforDlg::HidePagerButtons() {
    for (int k = 0; k < kPagerSlots; ++k) {
        if (m_pSlots[k])
            m_pSlots[k]->SetVisible(FALSE, TRUE);
        if (m_pSlotTargets[k])
            m_pSlotTargets[k]->SetVisible(FALSE, TRUE);
    }
}

void CInforDlg::OnProvinceChosen(const SStringW& id) {
    // A new province turns the pager off, empties the city choice and installs a fresh city
    // adapter, so the city drop-down rebuilds from the new province; the cue goes back to its
    // placeholder.
    m_bPagerActive = 0;
    g_strProvinceId = id;
    m_cities.clear();
    if (auto* combo = FindChildByName2<SComboView>(L"cbx_account_shi")) {
        SAutoRefPtr<CAreasShiNameAdapter> adapter(new CAreasShiNameAdapter(this), FALSE);
        combo->GetListView()->SetAdapter(adapter.get());
        combo->SetCurSel(-1);
    }
    g_strCityId = L"";
    if (m_pCityCue)
        m_pCityCue->SetWindowText(L"城市");
    // Every new area choice starts again at node page 1.
    g_nNodePage = 1;
    RefreshNodeList();
}

void CInforDlg::OnCityChosen(const SStringW& id) {
    m_bPagerActive = 0;
    g_strCityId = id;
    g_nNodePage = 1;
    RefreshNodeList();
}

bool CInforDlg::OnSearchTextChanged(EventArgs* evt) {
    // Notifications from any other sender are ignored but still reported as handled.
    if (!evt || evt->sender != m_pSearchEdit || !m_pSearchEdit)
        return true;
    CClientFacade::GetInstance()->FilterNodeList(m_pSearchEdit->GetWindowText());
    return true;
}
