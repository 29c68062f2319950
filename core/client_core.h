// The controller: the one object that holds the client's state outside the windows (log-in and
// saved accounts, connection state, route list, registered views, push-message queue) and
// starts the workers behind the windows' requests. Exactly one exists; the program entry
// creates it before any window, stores it in CClientFacade, and destroys it after the last
// window is gone.
//
// Threads. The UI thread creates and destroys the controller and calls most operations; every
// worker runs on a thread of its own, started through StartWorker, so that Shutdown can end and
// await all of them in one place. The controller talks back to the windows only through their
// views (CViewRegistry): a call into a view that is gone does nothing. Flags polled across
// threads are atomic; lists shared between threads have their own locks.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/account_info.h"
#include "core/auto_update.h"
#include "core/core_states.h"
#include "core/exit_deadline.h"
#include "core/ping_task.h"
#include "core/proxy_node_manage.h"
#include "core/start_work_gate.h"
#include "core/update_check_wait.h"
#include "core/user_account.h"
#include "core/view_registry.h"
#include "core/worker_set.h"
#include "kit/sarray.h"
#include "kit/sstring.h"
#include "kit/wtypes.h"
#include "platform/thread.h"
#include "platform/types.h"
#include "service/api_records.h"
#include "service/proxy_node.h"
#include "tunnel/cert_install.h"
#include "tunnel/proxy_manage.h"
#include "tunnel/route.h"
#include "tunnel/route_item.h"
// --- connect and exit: includes ---
#include <functional>
#include <optional>

#include "core/main_window_hooks.h"
#include "core/proxy_status_info.h"
#include "core/public_ip_page.h"
// --- end connect and exit ---

class CClientCore {
public:
    CClientCore();
    ~CClientCore();
    CClientCore(const CClientCore&) = delete;
    CClientCore& operator=(const CClientCore&) = delete;

    // --- Workers and teardown ------------------------------------------------------------

    // Starts a worker of the controller under its name (the one the log gives a worker left
    // at the end); null when the controller is shutting down (the start refused: *error 0) or
    // when no thread can be made (logged once; the system's error in *error). A caller whose
    // work can fail ends it as that failure when *error is set: its state back and the windows
    // told as a failure of that work tells them.
    template <typename Fn>
    plat::ThreadHandle StartWorker(std::wstring name, Fn&& fn, plat::DWORD* error = nullptr) {
        return m_workers.Start(std::move(name), std::forward<Fn>(fn), error);
    }
    template <typename Fn>
    plat::ThreadHandle StartWorker(Fn&& fn) {
        return m_workers.Start(std::wstring(), std::forward<Fn>(fn));
    }
    // The user confirmed the exit: from now the tunnel and the routes are cleaned up and the
    // process ends within CExitDeadline::kBound, whatever a worker does. A later call keeps
    // the first start; without one the count starts with Shutdown.
    void BeginExit() { m_exitDeadline.Begin(); }
    // Scaled milliseconds an exit's step may still wait for a worker of its own before the
    // clean-up must begin (0 once it must); kInfinite while no exit has begun.
    plat::DWORD ExitWaitMs();
    // The exit has begun (confirmed, or the controller's shutdown under way).
    bool ExitHasBegun() const { return m_exitDeadline.HasBegun() || IsShuttingDown(); }
    // The one stop path of the controller's teardown: sets the quitting and stop flags,
    // signals the stop event, detaches every view (their calls become no-ops), refuses new
    // workers and waits for the workers started, then hangs up a tunnel still up and deletes
    // the routes it added. Runs once; the destructor calls it too.
    // Workers end on these signals: they poll m_bQuitting / m_bStopRequested or wait on
    // m_hStopEvent, and their view calls return at once. A request a worker still waits on
    // after a few seconds is cut short (plat::TransferStop). The wait ends in time for the
    // clean-up to fit in the exit's bound: a worker still running then is named in the log and
    // left running, and the result is false. Nothing may then free what such a worker can
    // touch: the program ends the process at once (the destructor would wait for it).
    bool Shutdown();
    bool IsShuttingDown() const { return m_workers.IsClosed(); }
    size_t RunningWorkers() const { return m_workers.RunningCount(); }

    // --- Views ---------------------------------------------------------------------------

    CViewRegistry& Views() { return m_viewRegistry; }
    void RegisterView(ViewSlot slot, IView* view) { m_viewRegistry.Register(slot, view); }
    void UnregisterView(IView* view) { m_viewRegistry.Unregister(view); }

    // IView::OnLoginResult(code, 0) on the login view.
    void NotifyLoginResult(int code);
    // IView::OnConnectionEvent(code, value) on every view of the notify list, and on the main
    // view only.
    void NotifyConnectionEvent(int code, intptr_t value);
    void NotifyMainConnectionEvent(int code, intptr_t value);
    // IView::OnMainValue(value, 0) on the main view.
    void NotifyMainValue(int value);
    // CMainDlg::ExitApp through the registered main view (nothing when none).
    void ExitApp();

    // --- Log-in and accounts ------------------------------------------------------------

    // Asks for a log-in: refused silently while one runs; otherwise keeps the account,
    // scrambles its password and starts LoginThread.
    void Login(AccountInfo account);
    // The log-in worker: waits for the update check (for its result at most 20 s, then a
    // late check is skipped), tells the login view 3, posts the log-in (once more through the
    // backup address after a failed request) and reports the result. However it ends, the
    // log-in is over (a new one may start) and the view hears a result: one that threw is a
    // failed request (2).
    plat::DWORD LoginThread();
    // After a successful log-in: the credentials to the connection manager, result 0 to the
    // login view, the areas-list worker (g_hAreasThread) and the CA certificate.
    void LoginSucceeded();
    // The areas-list worker: provinces and cities for the information window.
    plat::DWORD GetAreasThread();

    // The account of the current or last log-in (encodedPassword = m_strPasswordParam).
    AccountInfo GetLoginAccount() const;
    int GetLoginResult() const { return m_nLoginResult.load(); }
    bool IsLoginRunning() const { return m_bLoginRunning.load() != 0; }

    // Reads the saved accounts of user.ini (the keyring may be asked for the key of their
    // passwords): once the program knows it is the one client, before the login dialog.
    void LoadSavedAccounts() { m_account.LoadAccounts(); }
    std::vector<AccountInfo> GetAccountList() const { return m_account.GetAccounts(); }
    void DeleteAccount(const SOUI::SStringW& name) { m_account.DeleteAccount(name); }
    CUserAccount* GetUserSession() { return &m_account; }
    std::vector<AreaInfo> GetProvinceList() const;
    std::vector<AreaInfo> GetCityList() const;
    SOUI::SStringW GetReplyMsg() const;

    const SOUI::SStringW& GetMachineId() const { return m_strMachineId; }
    const SOUI::SStringW& GetAppDir() const { return m_strAppDir; }

    // Thread of the update check; the log-in worker waits for it before its request.
    void SetUpdateCheckThread(plat::ThreadHandle thread);
    plat::ThreadHandle GetUpdateCheckThread() const;

    // --- Service repair, certificate, products ------------------------------------------

    // The silent repair at start (a worker routine).
    plat::DWORD ServiceRepairThread();
    // The user's network repair: one line per service.
    std::vector<SOUI::SStringW> RepairNetwork();
    // Installs the CA certificate (after a log-in).
    void InstallCaCert();
    // The product list (placeholders when it cannot be had).
    void GetProducts(std::vector<ProductInfo>& products);
    SOUI::SStringW GetProductsMsg() const;
    SOUI::SStringW GetServiceChatUrl() const;
    void OpenServiceChat() const;
    // -1 missing, 1 a folder, 0 a file.
    static int GetPathKind(const SOUI::SStringW& path);

    // --- Small stores -------------------------------------------------------------------

    int GetState() const { return m_nState.load(); }
    int GetProxyMode() const { return m_nProxyMode.load(); }
    // The chosen mode into the controller and the connection manager, and into user.ini.
    void SetProxyMode(int mode);
    // The system version text that decides the phonebook templates.
    void SetOsVersion(const SOUI::SStringW& version);
    // Trims blanks from both ends of the stored text and returns it.
    SOUI::SStringW GetOsVersion();

    // Push frames waiting for the main window: an empty list clears the queue, others are
    // appended in order; Get returns a copy.
    void AddPushMessages(std::vector<std::string> messages);
    std::vector<std::string> GetPushMessages() const;

    // The route list of the log-in reply: Add appends every entry, Get returns a copy.
    void AddRoutes(std::vector<RouteItem> routes);
    std::vector<RouteItem> GetRoutes() const;
    // Adds the route list through one adapter with the controller's route object, which keeps
    // the rows it adds and later deletes exactly those (DeleteAddedRoutes).
    int AddRoutesThroughAdapter(plat::DWORD ifIndex, int adapterCount);
    int DeleteAddedRoutes();
    CRoute& GetRoute() { return m_route; }

    // Files a finished ping task (a copy) in place of the result filed before; an unfinished
    // task, and one of another list than the latest ping task's, are dropped. GetPingResult
    // copies the result with the tag into *out, leaving it unchanged when there is none.
    void AddPingResult(PingTask task);
    void GetPingResult(PingTask* out, int tag) const;

    // The do-not-remind flag of the notice pop-up: config.dat and the notice cache.
    static void SaveTipNotice(int value);

    CProxyManage* GetProxyManage() { return m_pProxyManage.get(); }
    CAutoUpdate* GetAutoUpdate() { return m_pAutoUpdate.get(); }

    // --- Connect, stop, node switch, monitor; log-out, restart, exit ----------------------
    // (client_core_connect.cpp, client_core_monitor.cpp, client_core_exit.cpp)

    // The one-click connect: clears the log buffer, state 1, event 1 to every view and the
    // connect worker (its handle). Refused (null, with a log line) while a connect worker or
    // a stop still runs: a stop in its countdown keeps its flag and never meets a new tunnel.
    plat::ThreadHandle StartConnect();
    // StartConnect without clearing the log buffer.
    void Reconnect();
    // Waits 300 ms, then StartConnect; 0.
    int RestartConnect();
    // The node switch: event 1 to the main view and the switch worker; 1.
    int SwitchNode();
    // The ordinary stop on a worker; 1. bHangUp 0: the tunnel is gone already, only its
    // connected time is taken.
    int StopProxy(int bHangUp = 1);
    // Stops that have not yet reached their end state.
    int RunningStops() const;
    // The stop after which a failed dial is not reported; 1.
    int ForceStopProxy();
    // Event 9 with 0 to every view, state 9.
    void NotifyCode9();
    // The 3, 2, 1 countdown of a stop, on the calling thread.
    void ExitCountdown();

    // Stop for exit and log-out: the stop worker when connected, else the log-out report
    // (awaited at most 3000 ms) after a dial in progress is cut; the routes added at log-in
    // are deleted; 1. A stop under way is the one stop: none is added to it, and the log-out
    // waits for its report (within the exit's bound).
    int StopAll();
    // The log-out report on a worker, once per run: a later call gives the first one's handle
    // (it may have ended), so an exit never logs out twice.
    plat::ThreadHandle StartLogout();
    // Starts the program again with the single argument "change" and ends this process with
    // -1 (the main window destroyed first); 0 when the new process cannot be started.
    int Restart();
    // The log-out report (worker routine); 0.
    plat::DWORD LogoutThread();
    // The main window's part of a restart.
    void SetMainWindowHooks(MainWindowHooks hooks);
    // Logs and ends this process with -1 (only this process: no command kills by image name).
    void NormalExit();
    // The region-report body (nothing sends it): mask and version before a successful log-in,
    // else the account and the location of its client address.
    SOUI::SStringW BuildRegionReportBody() const;
    // The process id of the Win32 service with the name (blanks around either name ignored,
    // letters compared without case), also kept in m_nServicePid; 0 when no service has the
    // name, -1 when the services cannot be listed.
    int FindServiceProcessId(const SOUI::SStringW& serviceName);

    // Where the connect worker takes its node (the selected node, else the first shown one).
    using ConnectNodeSource = std::function<std::optional<ProxyNode>()>;
    void SetConnectNodeSource(ConnectNodeSource source);
    // The node of the last connect attempt (null before the first).
    std::shared_ptr<const ProxyNode> GetDialNode() const;
    // Location of the public address as the connect report sent it ("\u" escaped).
    IpLocationParts GetPublicIpLocation() const;
    // --- end connect and exit ---

    // --- Node list and latency test (client_core_nodes.cpp) -----------------------------

    // Starts a node-list fetch unless one runs: view codes 4 and 1 to the information view,
    // then RefreshThread on a worker. Null when refused.
    plat::ThreadHandle RefreshNodeList();
    // The same without the refusal and without code 4 (nothing calls it).
    plat::ThreadHandle RefreshNodeListNow();
    // What one fetch asks for: copies of the window's province, city and page, taken on the
    // thread that writes them.
    struct NodeQuery {
        SOUI::SStringW provinceId;
        SOUI::SStringW cityId;
        int page = 1;
    };
    plat::DWORD RefreshThread(const NodeQuery& query);
    // One fetch, its outcome to the information view and the hand-over to the latency test.
    // A fetch that throws ends as a failed one (view code 2, state 2) before the exception
    // goes on to the worker's guard.
    void FetchNodes(const NodeQuery& query);
    // The end of a fetch that failed (or could not start): view code 2 with the error to the
    // information view, then state 2.
    void EndFailedFetch(int error);
    // The search box: a new text filters by name (view codes 0 and 2), an empty one restores.
    void FilterNodeList(SOUI::SStringW text);
    // Selects a node (null clears) and tells the information view.
    void SelectNode(ProxyNode* node);
    // Selects the row's node of the list of the type (see CProxyNodeManage::SelectNodeAt) and
    // tells the information view; false, with nothing told, when the list has changed.
    bool SelectNodeAt(int type, size_t index, const ProxyNode& row);
    std::vector<ProxyNode*>* GetNodeList(int type) { return m_pNodeManage->GetNodeList(type); }
    CProxyNodeManage* GetNodeManage() { return m_pNodeManage.get(); }
    // Copies of the nodes of the last fetch.
    std::vector<ProxyNode> GetNodeSnapshot() const;
    // The ping worker: probes its own copy of the task, files the result, tells the view 8.
    // It ends early, filing nothing, once the exit runs or a newer list's test has started.
    plat::DWORD PingThread(std::shared_ptr<const PingTask> task);
    // Waits 500 ms, then cuts each task list of more than 25 tasks to its two newest (nothing
    // calls it: each list keeps at most one).
    void TrimPingResults();
    size_t PingTaskCount() const;
    size_t PingResultCount() const;
    // --- end of node list and latency test ----------------------------------------------

    // --- start-up, notices and update (client_core_start.cpp, client_core_notice.cpp,
    // client_core_update.cpp, client_core_recovery.cpp) ---

    // Opens the log in the program folder's "log" folder (user.ini [INFOR] "xm" 1: the debug
    // log) and removes old files there (CleanLogs); 1.
    int InitLogger();
    void CleanLogs();
    // The whole command line: exactly "change" is a restart (500 ms pause); "moveok~" or
    // else "movefail~ " carry the mover's result (the failure is logged and reported, 128).
    void ParseCommandLine(SOUI::SStringW commandLine);
    // The start sequence, run once by the login dialog's initialisation on the UI thread.
    void Start();
    // The workers Start makes (crash reports, the update check, the service repair) wait
    // while start work is held: HoldStartWork before Start, ReleaseStartWork once the first
    // window is on the screen. They go on by themselves after two seconds, and at once
    // on Shutdown.
    void HoldStartWork();
    void ReleaseStartWork();
    // What each of those workers does first.
    void AwaitStartWork() const;
    // Starts one of those workers: fn runs once the start work is let go. A start that cannot
    // be made is logged, its error in *error (see StartWorker).
    template <typename Fn>
    plat::ThreadHandle StartHeldWorker(std::wstring name, Fn&& fn, plat::DWORD* error = nullptr) {
        return StartWorker(
            std::move(name),
            [this, fn = std::forward<Fn>(fn)]() mutable {
                AwaitStartWork();
                return fn();
            },
            error);
    }

    // "update.exe" missing: view code 5 and report 122; else the check worker.
    void CheckUpdate();
    plat::DWORD CheckUpdateThread();
    // The check on the check worker: view codes 0, then 6 and 1 or 2, 2, or 4 with a report.
    void DoCheckUpdate();
    // The download worker: the checker's DoUpdate with the login view as progress view.
    plat::DWORD UpdateThread();
    plat::ThreadHandle StartUpdateThread();
    // The download failed (or could not start): its error to the login view's progress.
    void FailUpdateDownload(int error);
    // Hands over to the mover "update.exe" (argument "updater") and ends the process with 0;
    // returns when the mover cannot be started (progress 114 to the login view) or when the
    // verified new mover cannot replace the installed one (progress 104, report 117). A run that
    // asked for a log-in hands over through its exit steps instead: the mover is marked
    // pending, the update-exit handler ends the windows and the entry calls
    // FinishUpdateHandOver once they are gone.
    void RunUpdater();
    // Ends the program's windows through their exit steps (installed by the entry, run from
    // the update worker); false when nothing could be ended.
    using UpdateExitHandler = std::function<bool()>;
    void SetUpdateExitHandler(UpdateExitHandler handler);
    bool IsMoverPending() const { return m_bMoverPending.load() != 0; }
    // The main window's exit for the hand-over, through the registered main view; false when
    // no main window is registered.
    bool ExitMainWindowForUpdate();
    // The end of a pending hand-over, after the windows are gone: the controller stopped
    // (workers, tunnel, routes), a session still open logged out, then the mover started
    // without the single-instance name. Returns 0 once it runs.
    plat::DWORD FinishUpdateHandOver();
    // The program's single-instance name, which every hand-over to the mover gives up first
    // (the mover starts the client again) and takes back when the mover did not start.
    void SetSingleInstanceName(std::wstring name);
    // Removes the folder with everything in it; 1, or 0 (a path of 260 characters or more is
    // refused) with the system error in *error when given.
    static int DeleteDirectoryWithFile(const SOUI::SStringW& path, plat::DWORD* error = nullptr);

    // The notice poller, started once (null when it runs already or cannot start).
    plat::ThreadHandle StartNoticeThread();
    plat::DWORD NoticeThread();
    static void ResetTipNotice(int value);
    // --- end start-up, notices and update ---

    // --- State shared with the windows and the workers -----------------------------------

    std::atomic<int> m_nState{CONN_STATE_IDLE};
    std::atomic<int> m_nProxyMode{0};
    std::atomic<int> m_nRefreshState{0};   // 0 idle or last fetch fine, 1 fetching, 2 failed
    std::atomic<int> m_bQuitting{0};       // the exit runs: workers give up
    std::atomic<int> m_bForcedStop{0};     // a failed dial is not reported
    std::atomic<int> m_bStopRequested{0};  // ends the report and monitor workers
    std::atomic<int> m_bUserStop{1};       // 1 ordinary stop, 0 the tunnel dropped
    std::atomic<int> m_bRestarted{0};
    std::atomic<int> m_nUpdateMoveResult{0};  // 0 none, 1 failed, 2 succeeded
    std::atomic<int> m_bUpdateCheckStarted{0};
    std::atomic<int> m_nServicePid{0};
    std::atomic<int> m_bNodeFilterActive{0};

private:
    void MakeMachineId();
    // Login's work under m_loginLock; true when the worker could not be made (the log-in then
    // failed).
    bool StartLoginLocked(AccountInfo account);

    // Environment.
    SOUI::SStringW m_strOsVersion;  // guarded by m_dataLock
    std::wstring m_strIpProvince;
    std::wstring m_strIpCity;
    std::wstring m_strIpIsp;
    SOUI::SStringW m_strMachineId;
    SOUI::SStringW m_strAppDir;

    // Log-in.
    CUserAccount m_account;
    std::atomic<int> m_nLoginResult{0};
    std::atomic<int> m_bLoginRunning{0};
    std::atomic<int> m_bLoginResultTold{0};  // the running log-in's result reached the view
    std::atomic<plat::DWORD> m_dwLoginStartTick{0};
    mutable std::mutex m_loginLock;  // the log-in account and the start of a log-in
    SOUI::SStringW m_strUserName;
    SOUI::SStringW m_strPassword;
    int m_bRememberPassword = 0;
    int m_bAutoLogin = 0;
    SOUI::SStringW m_strPasswordParam;

    // Owned parts.
    std::unique_ptr<CProxyManage> m_pProxyManage;
    std::unique_ptr<CAutoUpdate> m_pAutoUpdate;
    CRoute m_route;
    CCertInstall m_certInstall;
    plat::EventHandle m_hStopEvent;  // manual reset; set by Shutdown
    CStartWorkGate m_startWork;

    // Worker threads kept by the operations that wait for them (copies of handles that
    // m_workers also holds); guarded by m_threadLock.
    mutable std::mutex m_threadLock;
    plat::ThreadHandle m_hUpdateCheckThread;
    CUpdateCheckWait m_updateCheckWait;  // the log-in's wait for the check's result
    plat::ThreadHandle m_hConnectThread;
    plat::ThreadHandle m_hReportThread;
    plat::ThreadHandle m_hMonitorThread;
    plat::ThreadHandle m_hStopThread;  // the latest stop worker, its report included
    plat::ThreadHandle m_hRefreshThread;
    std::mutex m_logoutLock;
    plat::ThreadHandle m_hLogoutThread;  // the run's one log-out, under m_logoutLock

    // Lists, each with its lock.
    mutable std::mutex m_dataLock;  // routes, push queue, areas, products, texts below
    std::vector<RouteItem> m_routes;
    std::vector<std::string> m_pushQueue;
    std::vector<AreaInfo> m_provinces;
    std::vector<AreaInfo> m_cities;
    std::vector<ProductInfo> m_products;
    SOUI::SStringW m_strProductsMsg;
    SOUI::SStringW m_strReplyMsg;
    SOUI::SStringW m_strNodeFilter;
    NodeBatch m_nodeSnapshot;

    // Latency tests: the latest list's task and, once its test is done, its result.
    mutable std::mutex m_mutex;  // guards m_pingResults and m_pingTasks
    SOUI::SArray<PingTask> m_pingResults;
    SOUI::SArray<PingTask> m_pingTasks;

    // --- connect and exit: workers and their state ---
    plat::DWORD ConnectThread();
    plat::DWORD ConnectReportThread();
    plat::DWORD MonitorThread();
    plat::DWORD StopThread(int bHangUp);
    plat::DWORD ExitCountdownThread();
    plat::DWORD SwitchNodeThread();
    plat::ThreadHandle StartConnectWorker(bool clearLog);
    // The connect worker could not start: the connect ends failed with the error.
    void FailConnectStart(int error);
    // Sets the stop flag and starts StopThread, counted in m_nRunningStops until it ends.
    void StartStopWorker(int bHangUp);
    // Waits for the latest stop worker to end, its report sent, at most `ms` (serving the
    // calls sent to this thread meanwhile); true when it has ended or there is none.
    bool WaitForStopWorker(plat::DWORD ms);
    // The stop has reached its end state (set here when not negative): a connect may start.
    void EndRunningStop(int state);
    // The missing-database message through the message-box hook, on a worker of its own so
    // that no stop waits for the user (one box at a time).
    void ShowIpDbMissing();
    int CheckOnline();
    void OnNoServer();
    // The dial succeeded: "connected" to the windows, unless a stop came first (then the
    // tunnel is hung up and nothing is told).
    void OnConnected(const ProxyNode& node);
    int QueryPublicIp();
    void LookupIpLocation();
    void ReportConnecting(const ProxyNode& node);
    void ReportConnectFail(const ProxyNode& node);
    // The stop's end: "stopped" (or "dropped") to the windows and the stop no longer running;
    // then its report to the service.
    void EndStop();
    void ReportStop();
    // The monitor worker, its handle kept.
    void StartMonitor();
    std::shared_ptr<const ProxyNode> ChooseConnectNode();
    // True once a test of another list than the tag's has started.
    bool PingSuperseded(int tag) const;
    // A node without a server address whose name gave none for the list: the name looked up
    // once more (a stop or the exit ends it at once); the node with the address found, else
    // the node as it is. *stopped says whether a stop or the exit ended the lookup.
    std::shared_ptr<const ProxyNode> LookUpAgain(std::shared_ptr<const ProxyNode> node,
                                                 bool* stopped);
    SOUI::SStringW ModeNameForEvent2() const;
    plat::ThreadHandle TakeThread(plat::ThreadHandle& slot);

    // The members of this block. Never held across a view call: the UI thread asks for it.
    mutable std::mutex m_connectLock;
    bool m_bConnectStarting = false;  // a StartConnect between its checks and its worker
    int m_nRunningStops = 0;          // stops not yet at their end state
    std::atomic<int> m_bIpDbMessageOpen{0};
    ConnectNodeSource m_nodeSource;
    std::shared_ptr<const ProxyNode> m_dialNode;
    MainWindowHooks m_mainWindowHooks;
    // Held by the connect worker while it tells the windows "connected" (never on the UI
    // thread); a stop takes it before its countdown, so no window sees "connected" after the
    // countdown began.
    std::mutex m_connectedEventLock;
    // --- end connect and exit ---

    CViewRegistry m_viewRegistry;
    CWorkerSet m_workers;
    CExitDeadline m_exitDeadline;
    std::once_flag m_shutdownOnce;
    std::atomic<int> m_bWorkersLeft{0};  // the shutdown left a worker running

    // --- Node list and latency test -------------------------------------------------------
    // The snapshot and the latency test's task of a fetch that brought nodes.
    void StartPingTest();
    std::unique_ptr<CProxyNodeManage> m_pNodeManage = std::make_unique<CProxyNodeManage>();
    // --- end of node list and latency test ------------------------------------------------

    // --- start-up, notices and update ---
    SOUI::SStringW LogFolder() const;  // the program folder's "log" folder, separator at the end
    SOUI::SStringW MoverPath() const;  // "update.exe" in the program folder
    int NotifyUpdateCheckState(int code, intptr_t value);
    // Starts the mover; 0 when either way started it, else the first way's error (shown)
    // once the second way failed too.
    plat::DWORD LaunchMover();
    // What the start's recovery of an interrupted update left (client_core_recovery.cpp).
    enum class UpdateRecovery {
        kClear,        // no journal: none was there, or the update was finished or rolled back
        kMoverAtWork,  // a mover works in the program folder: the journal is its own
        kCannotUndo,   // the journal stays: it cannot be read, or a file cannot be put back
        kRestarted,    // this program's own file was put back: the program was started again
    };
    // Finishes or rolls back an update that a cut left half moved (the mover's journal), on a
    // worker while this thread keeps serving the calls sent to it. When the rollback put back
    // the file this program runs from, starts the program again as the mover does after a
    // failed update and ends this process.
    UpdateRecovery RecoverInterruptedUpdate();
    // Starts the program's file again with "movefail~ ", the single-instance name let go for
    // it, and ends this process; false (the name kept) when it cannot be started.
    bool RestartOverPutBackProgram();
    // Tells the login dialog (the failed-update box and the status line) that the journal of
    // an interrupted update cannot be carried out and the program must be installed again,
    // once per journal; logs it every time. True when it told.
    bool TellUpdateCannotBeUndone();
    // The verified mover could not replace the installed one: the update ends with the file
    // error (progress 104, log, report 117) and nothing is started.
    void FailMoverHandOver(plat::DWORD error);
    plat::DWORD LaunchMoverFreeingTheName();
    std::atomic<int> m_bNoticeStarted{0};
    std::atomic<int> m_bUpdateCheckTold{0};  // the running check told the view its outcome
    std::mutex m_updateExitLock;
    UpdateExitHandler m_updateExitHandler;  // guarded by m_updateExitLock
    std::wstring m_strInstanceName;         // guarded by m_updateExitLock
    std::atomic<int> m_bMoverPending{0};
    std::atomic<int> m_bLoginAsked{0};   // a log-in was asked for in this run
    std::atomic<int> m_bSessionOpen{0};  // logged in and not yet logged out
    // --- end start-up, notices and update ---
};
