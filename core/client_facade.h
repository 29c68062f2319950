// The holder through which every window and worker reaches the controller. One holder exists
// from its first use; the program entry stores the controller in it after creating it and
// takes it out again before destroying it. While no controller is stored, every operation does
// nothing and gives an empty or zero result.
//
//   CClientFacade::GetInstance()->Login(account);
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/account_info.h"
#include "core/ping_task.h"
#include "core/view_registry.h"
#include "kit/sstring.h"
#include "kit/wtypes.h"
#include "platform/thread.h"
#include "platform/types.h"
#include "service/api_records.h"
#include "service/proxy_node.h"
#include "tunnel/route_item.h"

class CClientCore;
class CUserAccount;

class CClientFacade {
public:
    // The holder, made on the first call (thread-safe).
    static CClientFacade* GetInstance();

    // The controller stored (null: none).
    void SetCore(CClientCore* core) { m_pCore = core; }
    CClientCore* GetCore() const { return m_pCore; }

    // Views: each window registers its view when it initialises and unregisters it when it
    // is destroyed (after its handle is gone).
    void RegisterLoginView(IView* view);
    void RegisterMainView(IView* view);   // also joins the notify list
    void RegisterInforView(IView* view);  // also joins the notify list
    void RegisterMemberView(IView* view);
    void RegisterNoticeView(IView* view);
    void UnregisterView(IView* view);

    // config.dat [LOGIN] "H" (works without a controller).
    HWND ReadMainWindowHandle() const;
    void WriteMainWindowHandle(HWND hwnd) const;

    // Log-in and accounts.
    void Login(AccountInfo account);
    std::vector<AccountInfo> GetAccountList() const;
    void DeleteAccount(const SOUI::SStringW& name);
    CUserAccount* GetUserSession() const;
    std::vector<AreaInfo> GetProvinceList() const;
    std::vector<AreaInfo> GetCityList() const;

    // Connection state and mode.
    int GetState() const;
    void SetProxyMode(int mode);
    int GetProxyMode() const;
    void SetOsVersion(const SOUI::SStringW& version);
    SOUI::SStringW GetOsVersion() const;

    // Latency results.
    void GetPingResult(PingTask* out, int tag) const;

    // --- Node list (client_facade_nodes.cpp) ---------------------------------------------
    plat::ThreadHandle RefreshNodeList();
    void FilterNodeList(SOUI::SStringW text);
    void SelectNode(ProxyNode* node);
    // 1, 2 or 3: the manager's list of that type; null for other types or without controller.
    // Its records are rebuilt by the refresh worker: the window takes CopyNodeList instead.
    std::vector<ProxyNode*>* GetNodeList(int type);
    // Copies of the nodes of the list of the type, taken under the manager's lock.
    std::vector<ProxyNode> CopyNodeList(int type) const;
    // The row (a copy of the node at the index) selected, or its latency result stored, when
    // the list still holds that node there; false when it has changed.
    bool SelectNodeAt(int type, size_t index, const ProxyNode& row);
    bool SetNodeLatencyAt(int type, size_t index, const ProxyNode& row);
    // A copy of the selected node (else the first shown); false when none.
    bool CopySelectedNode(ProxyNode* out) const;
    // --- end of node list ----------------------------------------------------------------

    // Exit: CMainDlg::ExitApp through the main view.
    void ExitApp();

    // Notices: the pop-up's do-not-remind flag.
    void SaveTipNotice(int value) const;

    // Repair and member centre.
    std::vector<SOUI::SStringW> RepairNetwork();
    void GetProducts(std::vector<ProductInfo>& products);
    SOUI::SStringW GetServiceChatUrl() const;

    // IView::OnMainValue(value, 0) on the main view.
    void NotifyMainValue(int value);

    // Push frames handed from the push channel to the main window.
    void AddPushMessages(std::vector<std::string> messages);
    std::vector<std::string> GetPushMessages() const;

    // Routes of the log-in reply; the login dialog adds them through each other adapter with
    // the controller's route object, and the exit deletes what it added.
    void AddRoutes(std::vector<RouteItem> routes);
    std::vector<RouteItem> GetRoutes() const;
    int AddRoutesThroughAdapter(plat::DWORD ifIndex, int adapterCount);

    // --- Connect, stop and exit ---
    void StartConnect();
    int SwitchNode();
    int StopProxy();
    int ForceStopProxy();
    int StopAll();
    int Restart();
    // --- end connect, stop and exit ---

    // --- Start-up, notices and update ---
    int InitLogger();  // 1 (also without a controller)
    void ParseCommandLine(SOUI::SStringW commandLine);
    void Start();
    void HoldStartWork();
    void ReleaseStartWork();
    plat::ThreadHandle StartUpdateThread();
    void RunUpdater();
    plat::ThreadHandle StartNoticeThread();
    // --- end start-up, notices and update ---

private:
    CClientFacade() = default;

    std::atomic<CClientCore*> m_pCore{nullptr};
};
