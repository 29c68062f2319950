// The controller's test harness, for every suite that drives CClientCore:
//
//   UiThread       a UI-like thread that runs sent calls one at a time, in order, and can wait
//                  while still serving them (as the windows' message loop does);
//   RecordingView  an IView that records every call and answers it as a window would: the
//                  operations that windows send to themselves run on the UiThread while the
//                  caller waits, the others on the caller's thread; a handler per operation
//                  can copy the record passed by address or script the result;
//   CoreTest       a fixture with a temporary program folder (user.ini, config.dat and
//                  brimla.dat land there), a simulation state folder, a fast time scale, one
//                  simulated Ethernet adapter, a devserver with the user state pointing at it,
//                  recording message-box and browser hooks, and a controller stored in
//                  CClientFacade on first use (destroyed, with all its workers, at the end).
//
//   class Login : public testsupport::CoreTest {};
//   TEST_F(Login, Works) {
//       Core().RegisterView(ViewSlot::kLogin, &loginView);
//       Core().Login(Account("demo", "demo1234"));
//       ASSERT_TRUE(loginView.WaitForCall(kOnLoginResult, LOGIN_RESULT_OK));
//   }
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/encoded_ini_file.h"
#include "common/ini_names.h"
#include "common/log_buffer.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/ui_hooks.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/iphlp.h"
#include "platform/resources.h"
#include "platform/sim.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/i_view.h"
#include "service/log_uploader.h"
#include "support/devserver_fixture.h"
#include "support/real_time.h"
#include "support/sim_doubles.h"
#include "support/temp_dir.h"

namespace testsupport {

// The default of the real-time waits below.
inline constexpr int kWaitMs = static_cast<int>(kRealNetworkMs);

// --- UI-like thread -------------------------------------------------------------------------

class UiThread {
public:
    UiThread();
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Runs fn on the UI thread and returns its result once it has run; the caller waits. On
    // the UI thread itself fn runs at once. After Stop it returns 0 without running fn.
    int Send(std::function<int()> fn);
    // Queues fn without waiting.
    void Post(std::function<void()> fn);
    bool IsCurrent() const;
    // Waits for the handle (scaled ms). On the UI thread it keeps running sent calls meanwhile.
    plat::DWORD WaitWithPump(const plat::WaitHandle& handle, plat::DWORD ms);
    // Ends the loop: queued and later calls return 0 without running.
    void Stop();

private:
    struct Item;
    bool RunOne(std::unique_lock<std::mutex>& lock);
    void Loop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Item>> m_queue;
    bool m_stopped = false;
    std::thread::id m_id;
    std::thread m_thread;
};

// --- Recording view -------------------------------------------------------------------------

// Operation names, as recorded.
inline constexpr char kOnUpdateInstallResult[] = "OnUpdateInstallResult";
inline constexpr char kOnAccountsLoaded[] = "OnAccountsLoaded";
inline constexpr char kOnUpdateCheckState[] = "OnUpdateCheckState";
inline constexpr char kOnUpdateProgress[] = "OnUpdateProgress";
inline constexpr char kOnLoginResult[] = "OnLoginResult";
inline constexpr char kOnConnectionEvent[] = "OnConnectionEvent";
inline constexpr char kOnNodeListState[] = "OnNodeListState";
inline constexpr char kOnNotice[] = "OnNotice";
inline constexpr char kOnNodeListFilter[] = "OnNodeListFilter";
inline constexpr char kOnMainValue[] = "OnMainValue";
inline constexpr char kOnNodeSelected[] = "OnNodeSelected";
inline constexpr char kOnSelectedNode[] = "OnSelectedNode";

struct ViewCall {
    std::string op;
    intptr_t code = 0;
    intptr_t value = 0;
    int result = 0;
    bool onUiThread = false;
};

class RecordingView : public IView {
public:
    // Runs on the UI thread (sent operations) or the caller's thread; its result is the
    // call's result (OnUpdateCheckState). Records passed by address are valid only here.
    using Handler = std::function<int(intptr_t code, intptr_t value)>;

    RecordingView(UiThread& ui, std::string name);
    ~RecordingView() override;

    const std::string& name() const { return m_name; }
    void SetHandler(const std::string& op, Handler handler);
    // A fixed result for an operation (OnUpdateCheckState).
    void SetResult(const std::string& op, int result);

    std::vector<ViewCall> Calls() const;
    std::vector<ViewCall> CallsOf(const std::string& op) const;
    std::vector<intptr_t> Codes(const std::string& op) const;
    void Clear();
    // Real-time waits for recorded calls; false on time-out. What they wait for takes real
    // requests, each of whose time-outs keeps a floor of seconds: the default leaves room for
    // a few of them on a busy machine.
    bool WaitForCall(const std::string& op, intptr_t code, int timeoutMs = kWaitMs) const;
    // The number of calls recorded so far, and a wait for a call recorded after that many: a
    // test that repeats an operation waits for the new call, not the one of an earlier run.
    size_t CallCount() const;
    bool WaitForCallAfter(size_t recorded, const std::string& op, intptr_t code,
                          int timeoutMs = kWaitMs) const;
    bool WaitForCount(const std::string& op, size_t count, int timeoutMs = kWaitMs) const;

    // The window is gone: later calls (and sent ones not yet run) return 0 without running,
    // as a message sent to a destroyed window does.
    void MarkDestroyed();
    bool IsDestroyed() const;

    void OnUpdateInstallResult(intptr_t code, intptr_t value) override;
    void OnAccountsLoaded(intptr_t code, intptr_t value) override;
    int OnUpdateCheckState(intptr_t code, intptr_t value) override;
    void OnUpdateProgress(intptr_t code, intptr_t value) override;
    void OnLoginResult(intptr_t code, intptr_t value) override;
    void OnConnectionEvent(intptr_t code, intptr_t value) override;
    void OnNodeListState(intptr_t code, intptr_t value) override;
    void OnNotice(intptr_t code, intptr_t value) override;
    void OnNodeListFilter(intptr_t code, intptr_t value) override;
    void OnMainValue(intptr_t code, intptr_t value) override;
    void OnNodeSelected(intptr_t code, intptr_t value) override;
    void OnSelectedNode(intptr_t code, intptr_t value) override;

private:
    int Sent(const char* op, intptr_t code, intptr_t value);
    int Direct(const char* op, intptr_t code, intptr_t value);
    int Handle(const char* op, intptr_t code, intptr_t value);
    template <typename Pred>
    bool WaitFor(Pred pred, int timeoutMs) const;

    UiThread& m_ui;
    const std::string m_name;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<std::string, Handler> m_handlers;
    std::vector<ViewCall> m_calls;
    bool m_destroyed = false;
};

// --- Utilities ------------------------------------------------------------------------------

// A gate a view handler (or hook) can wait at until the test opens it; real time.
class Gate {
public:
    // False when the time-out came first.
    bool Wait(int timeoutMs = 20000);
    void Open();
    // Whether a thread has come to the gate.
    bool Reached() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_reached = false;
};

// Polls the predicate (real time) until it holds; false on time-out.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs);

struct MessageBoxCall {
    SOUI::SStringW text;
    SOUI::SStringW caption;
};

// The brimla.dat image of the sample records (1.0.1.x is "中国\t广东\t深圳\t\t联通").
std::string SampleIpDatabase();

// A node a connect can dial (mode 0 supported, a latency shown).
ProxyNode ConnectNode(const wchar_t* id, const wchar_t* name, const wchar_t* ip);
// The demo list's first node as a connect takes it.
inline ProxyNode DemoConnectNode() {
    return ConnectNode(L"101", L"深圳电信01", L"10.20.30.40");
}

// --- Controller fixture ---------------------------------------------------------------------

class CoreTest : public ::testing::Test {
protected:
    static constexpr double kTimeScale = 0.1;
    static constexpr plat::DWORD kEthIndex = 2;

    void SetUp() override {
        m_savedConfig = plat::Config();
        plat::PlatformConfig config = m_savedConfig;
        config.simDir = m_dir.file("state");
        config.exePathOverride = m_dir.file("Brimla");
        config.userDataDir = m_dir.file("user-data");  // the user's data-protection key
        config.secretService = false;
        config.timeScale = kTimeScale;
        config.elevated = true;
        plat::SetConfig(config);
        ShareConfigWithDoubles();

        plat::sim::ras::SetDialDelay(0);
        plat::sim::iphlp::SetAdapters({EthernetAdapter()});
        plat::sim::iphlp::SetBaseRoutes(BaseRoutes());

        m_savedApiHost = g_strApiHost;
        ResetUserState();
        g_strApiHost = dev.ApiHostW().c_str();
        CErrorReporter::DestroyInstance();
        CLogUploader::DestroyInstance();
        CLogBuffer::GetInstance()->Clear();

        SetCoreMessageBoxHandler(
            [this](const SOUI::SStringW& text, const SOUI::SStringW& caption, unsigned) {
                std::lock_guard<std::mutex> guard(m_hookLock);
                m_messageBoxes.push_back({text, caption});
                return 1;
            });
        SetCoreUrlHandler([this](const SOUI::SStringW& url) -> plat::DWORD {
            std::lock_guard<std::mutex> guard(m_hookLock);
            if (m_urlError != 0)
                return m_urlError;
            m_openedUrls.push_back(url);
            return 0;
        });
        SetCoreUrlBoxHandler([this](const SOUI::SStringW& url) {
            std::lock_guard<std::mutex> guard(m_hookLock);
            m_urlBoxes.push_back(url);
        });
        SetCoreWaitHandler([this](const plat::WaitHandle& handle, plat::DWORD ms) {
            return ui.WaitWithPump(handle, ms);
        });
    }

    void TearDown() override {
        DestroyCore();
        SetCoreMessageBoxHandler(nullptr);
        SetCoreUrlHandler(nullptr);
        SetCoreUrlBoxHandler(nullptr);
        SetCoreWaitHandler(nullptr);
        CErrorReporter::DestroyInstance();
        CLogUploader::DestroyInstance();
        CLogBuffer::GetInstance()->Clear();
        plat::res::RestoreAllForTest();
        ResetUserState();
        g_strApiHost = m_savedApiHost;
        plat::SetConfig(m_savedConfig);
        ShareConfigWithDoubles();
    }

    // The controller, made on first use and stored in the facade.
    CClientCore& Core() {
        if (!m_core) {
            m_core = std::make_unique<CClientCore>();
            CClientFacade::GetInstance()->SetCore(m_core.get());
            m_core->LoadSavedAccounts();  // as the program does once it is the one client
        }
        return *m_core;
    }
    bool HasCore() const { return m_core != nullptr; }
    // Takes the controller out of the facade and destroys it (its workers end first).
    void DestroyCore() {
        CClientFacade::GetInstance()->SetCore(nullptr);
        m_core.reset();
    }

    static AccountInfo Account(const wchar_t* name, const wchar_t* password, int remember = 1,
                               int autoLogin = 0) {
        AccountInfo account;
        account.name = name;
        account.password = password;
        account.rememberPassword = remember;
        account.autoLogin = autoLogin;
        return account;
    }

    // Files of the program folder.
    std::string ProgramFile(const std::string& name) const { return m_dir.file(name); }
    bool ProgramFileExists(const std::string& name) const {
        return plat::fs::Exists(plat::fs::Path::FromNative(ProgramFile(name)), false);
    }
    std::string ReadProgramFile(const std::string& name) const {
        std::string bytes;
        plat::fs::ReadAll(plat::fs::Path::FromNative(ProgramFile(name)), &bytes);
        return bytes;
    }
    void WriteProgramFile(const std::string& name, const std::string& bytes) const {
        ASSERT_EQ(plat::fs::WriteAll(plat::fs::Path::FromNative(ProgramFile(name)), bytes), 0u);
    }
    void WriteIpDatabase() const { WriteProgramFile("brimla.dat", SampleIpDatabase()); }

    // A node-list refresh asked for on the UI thread, as the information window asks: its
    // worker, null when none started.
    plat::ThreadHandle RefreshOnUiThread() {
        plat::ThreadHandle worker;
        ui.Send([&] {
            worker = Core().RefreshNodeList();
            return 0;
        });
        return worker;
    }
    // Tunnels up in the simulated RAS (a dropped one stays listed until it is hung up).
    static int ConnectedTunnels();

    // A scrambled entry of user.ini; "\n" when it is missing.
    static SOUI::SStringW StoreValue(const std::string& section, const std::string& key) {
        return CEncodedIniFile(kUserIniFileName, StoreKey()).Read(L"\n", section, key);
    }
    static void WriteStoreValue(const std::string& section, const std::string& key,
                                const SOUI::SStringW& value) {
        CEncodedIniFile(kUserIniFileName, StoreKey()).Write(value, section, key);
    }

    std::vector<MessageBoxCall> MessageBoxes() const {
        std::lock_guard<std::mutex> guard(m_hookLock);
        return m_messageBoxes;
    }
    std::vector<SOUI::SStringW> OpenedUrls() const {
        std::lock_guard<std::mutex> guard(m_hookLock);
        return m_openedUrls;
    }
    // The addresses shown to copy since the browser could not be opened.
    std::vector<SOUI::SStringW> UrlBoxes() const {
        std::lock_guard<std::mutex> guard(m_hookLock);
        return m_urlBoxes;
    }
    // The browser is opened (0) or the hand-over fails with this error.
    void FailUrlOpens(plat::DWORD error) {
        std::lock_guard<std::mutex> guard(m_hookLock);
        m_urlError = error;
    }

    static plat::IpAdapterInfo EthernetAdapter();
    static std::vector<plat::MibIpForwardRow> BaseRoutes();
    // Empties the user-state values the controller writes.
    static void ResetUserState();

    TempDir m_dir;
    DevServer dev;
    UiThread ui;
    RecordingView loginView{ui, "login"};
    RecordingView mainView{ui, "main"};
    RecordingView inforView{ui, "infor"};
    RecordingView noticeView{ui, "notice"};

private:
    plat::PlatformConfig m_savedConfig;
    SOUI::SStringW m_savedApiHost;
    mutable std::mutex m_hookLock;
    std::vector<MessageBoxCall> m_messageBoxes;
    std::vector<SOUI::SStringW> m_openedUrls;
    std::vector<SOUI::SStringW> m_urlBoxes;
    plat::DWORD m_urlError = 0;
    std::unique_ptr<CClientCore> m_core;
};

}  // namespace testsupport
