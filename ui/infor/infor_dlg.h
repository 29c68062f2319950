// CInforDlg: the information window that slides out beside the main window. Page 0 holds the
// node list of the chosen province and city with its pager and the proxy-mode radios, page 1
// the node-change settings, page 2 the proxy log, page 3 the services and the network repair;
// two overlay panels handle an account that is online elsewhere (forced off-line with phone
// binding and SMS code).
//
// The main window creates it once, creates its native window with itself as owner, sends it
// WM_INITDIALOG and keeps it for its life; the window hides by sliding out, never by closing.
// The controller reaches it through its view (connection and node-list events are sent to the
// window; the search progress and the selected node act on the calling UI thread).
//
//   auto infor = std::make_unique<CInforDlg>();
//   infor->Create(mainHwnd);
//   infor->SendMessage(WM_INITDIALOG);
//   infor->ShowPage(0);
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "kit/shost_wnd.h"
#include "kit/slist_view.h"
#include "kit/snotify_center.h"
#include "platform/thread.h"
#include "service/api_records.h"
#include "service/proxy_node.h"
#include "ui/shell/view/view_messages.h"
#include "ui/shell/view/view_window.h"

class CInforDlg : public TViewWindow<SOUI::SHostWnd>, public SOUI::TAutoEventMapReg<CInforDlg> {
public:
    CInforDlg();
    ~CInforDlg() override;

    // Slide animation of the window (ms and the Windows animation flags).
    static constexpr DWORD kSlideMs = 220;
    static constexpr DWORD kSlideIn = 0x40001;   // AW_SLIDE | AW_HOR_POSITIVE
    static constexpr DWORD kSlideOut = 0x50002;  // AW_HIDE | AW_SLIDE | AW_HOR_NEGATIVE
    static constexpr int kPagerSlots = 7;

    int GetID() const override { return VIEW_WINDOW_ID; }

    // --- window -----------------------------------------------------------------------------
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;
    BOOL OnHandleEvent(SOUI::EventArgs* evt);

    void OnInitDialog();
    // Selects page 0 to 3 and slides the window in when it is hidden (page 1 loads the
    // settings, page 3 the service states).
    void ShowPage(int page);
    void SlideIn();
    void SlideOut();

    // --- view operations --------------------------------------------------------------------
    void OnNodeListFilter(intptr_t code, intptr_t value) override;
    void OnSelectedNode(intptr_t code, intptr_t value) override;
    // A copy of the node the last selection named; null before one or after a clear.
    const ProxyNode* GetSelectedNode() const { return m_selectedNode ? &*m_selectedNode : nullptr; }

    void OnConnectionMessage(int code);
    void OnNodeListMessage(int code, intptr_t value);

    // --- node list, areas and pager ---------------------------------------------------------
    void RefreshNodeList();
    void ShowNodeList(int keepSelection);
    void OnProvinceChosen(const SOUI::SStringW& id);
    void OnCityChosen(const SOUI::SStringW& id);
    bool OnSearchTextChanged(SOUI::EventArgs* evt);
    // The cities of the chosen province, rebuilt by the city list.
    std::vector<AreaInfo>& Cities() { return m_cities; }
    void HidePagerButtons();
    void LayoutPager();
    void OnPrevPage();
    void OnNextPage();
    void OnPagerSlot(int slot);
    void HighlightPagerSlot();
    int GetPagerSlot() const { return m_nPagerSlot; }
    int IsPagerActive() const { return m_bPagerActive; }
    SOUI::SListView* GetNodeListView() const { return m_pNodeList; }

    // --- settings and proxy mode ------------------------------------------------------------
    void SelectProxyMode(int mode);
    void LoadSettings();
    void SaveSettings();

    // --- phone binding, SMS code, forced off-line -------------------------------------------
    void ShowOnlinePanel();
    void ShowOfflineCodePanel();
    void CloseOnlinePanels();
    void HideErrorLabels();
    void SendSmsCode();
    void SubmitPhone();
    bool OnSmsCountdownTick(SOUI::EventArgs* evt);
    bool IsSmsCountdownRunning() const;

    // --- diagnostics ------------------------------------------------------------------------
    void ShowLog();
    void CopyLog();
    void ShowServiceStatus();
    static std::vector<SOUI::SStringW> QueryServiceStates();
    void RepairNetwork();

    const SOUI::SStringW& GetOsVersion() const { return m_strOsVersion; }

protected:
    LRESULT HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    SOUI::SWindow* Child(const wchar_t* name) const;
    // The page-0 control of that name (pages repeat "btn_close_infor").
    void SetShown(const wchar_t* name, bool shown);
    void SetText(const wchar_t* name, const SOUI::SStringW& text);
    // The previous (-1) or the next (1) page.
    void StepPage(int step);
    void SetPagerLabels(int first);
    void SetPagerColours(int slot);
    int PagerLabelValue(int slot) const;
    void CheckPagerSlot(int slot, bool uncheckOthers);
    void ApplySmsCountdownEnd();
    void EndWorkers();
    plat::DWORD AreasReadyThread();
    plat::DWORD SmsCountdownThread(std::shared_ptr<std::atomic<int>> counter,
                                   plat::EventHandle stop);

    std::vector<AreaInfo> m_cities;
    std::optional<ProxyNode> m_selectedNode;

    SOUI::SWindow* m_pProvinceCombo = nullptr;
    SOUI::SWindow* m_pSlots[kPagerSlots] = {};
    SOUI::SWindow* m_pSlotTargets[kPagerSlots] = {};
    SOUI::SWindow* m_pSlotLabels[kPagerSlots] = {};
    SOUI::SWindow* m_pModes[3] = {};
    SOUI::SWindow* m_pCityCue = nullptr;
    SOUI::SListView* m_pNodeList = nullptr;
    SOUI::SWindow* m_pSearchEdit = nullptr;
    SOUI::SWindow* m_pOnlinePanel = nullptr;
    SOUI::SWindow* m_pCodePanel = nullptr;
    SOUI::SWindow* m_pTab = nullptr;
    SOUI::SWindow* m_pLogText = nullptr;
    SOUI::SWindow* m_pLogStatus = nullptr;
    SOUI::SWindow* m_pRepairText = nullptr;
    SOUI::SWindow* m_pNoSet = nullptr;
    SOUI::SWindow* m_pTimedSet = nullptr;
    SOUI::SWindow* m_pHotkeySet = nullptr;
    SOUI::SWindow* m_pIntervalEdit = nullptr;

    SOUI::SStringW m_strOsVersion;
    SOUI::SStringW m_strSmsPhone;
    SOUI::SStringW m_strReplyMsg;
    SOUI::SStringW m_strSmsCode;
    // The page the code was requested from (the online panels), with its number.
    SOUI::SStringW m_strSmsCodePhone;
    // Seconds elapsed in the countdown that runs (each countdown has its own counter).
    std::shared_ptr<std::atomic<int>> m_nSmsCountdown;
    int m_nPagerSlot = 1;
    int m_bPagerActive = 0;

    plat::ThreadHandle m_hAreasThread;
    plat::EventHandle m_hAreasStop;  // set: the areas worker stops waiting
    plat::ThreadHandle m_hSmsThread;
    plat::EventHandle m_hSmsStop;  // set: the countdown that runs ends
    std::atomic<int> m_bClosing{0};
};
