// The log-in: the request on its worker, the backup address, the result to the login view and
// the steps after a successful log-in.
#include "common/app_version.h"
#include "common/log_mask.h"
#include "common/masked_logger.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/service_settings.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/log_rule.h"
#include "core/update_check_codes.h"
#include "core/worker_end.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"

using SOUI::SStringW;

namespace {

constexpr int kLoginAttempts = 2;
// The longest the log-in waits for the update check's result (the list's two addresses may
// take a minute each); then it goes on without it.
constexpr plat::DWORD kUpdateCheckWaitMs = 20000;

}  // namespace

void CClientCore::Login(AccountInfo account) {
    m_dwLoginStartTick = plat::GetTickCount();
    bool failed = false;
    {
        std::lock_guard<std::mutex> guard(m_loginLock);
        failed = StartLoginLocked(std::move(account));
    }
    // A log-in that cannot start is a failed request, as one whose worker throws; the view is
    // told without the lock (it may ask for the account).
    if (failed)
        NotifyLoginResult(LOGIN_RESULT_TIMEOUT);
}

bool CClientCore::StartLoginLocked(AccountInfo account) {
    if (m_nLoginResult == LOGIN_STATE_RUNNING || m_bLoginRunning || IsShuttingDown())
        return false;

    m_strUserName = account.name;
    m_strPassword = account.password;
    m_bRememberPassword = account.rememberPassword;
    m_bAutoLogin = account.autoLogin;
    g_userInfo.strLoginName = account.name;

    const std::string scrambled = XorHexEncode(FieldKey(), WideToAnsi(account.password.str()));
    m_strPasswordParam = SStringW(AnsiToWide(scrambled));
    g_strEncPassword = scrambled;
    AddLogSecret(account.password.str());
    AddLogSecret(std::string_view(scrambled));

    const int previousResult = m_nLoginResult.exchange(LOGIN_STATE_RUNNING);
    m_bLoginRunning = 1;
    m_bLoginAsked = 1;
    plat::DWORD startError = 0;
    if (!StartWorker(
            L"LoginThread", [this] { return LoginThread(); }, &startError)) {
        m_bLoginRunning = 0;
        m_nLoginResult = startError != 0 ? LOGIN_RESULT_TIMEOUT : previousResult;
    }
    return startError != 0;
}

AccountInfo CClientCore::GetLoginAccount() const {
    std::lock_guard<std::mutex> guard(m_loginLock);
    AccountInfo account;
    account.name = m_strUserName;
    account.password = m_strPassword;
    account.rememberPassword = m_bRememberPassword;
    account.autoLogin = m_bAutoLogin;
    account.encodedPassword = m_strPasswordParam;
    return account;
}

plat::DWORD CClientCore::LoginThread() {
    // However the log-in ends, it is over: a new one may start, and a login view that has not
    // heard its result hears of a failed log-in.
    m_bLoginResultTold = 0;
    const CWorkerEnd end([this](bool thrown) {
        g_bFastHttpTimeout = 0;
        if (thrown && !m_bLoginResultTold) {
            int running = LOGIN_STATE_RUNNING;
            m_nLoginResult.compare_exchange_strong(running, LOGIN_RESULT_TIMEOUT);
            NotifyLoginResult(LOGIN_RESULT_TIMEOUT);
        }
        m_bLoginRunning = 0;
    });

    if (const plat::ThreadHandle update = GetUpdateCheckThread()) {
        const plat::DWORD waitTick = plat::GetTickCount();
        const bool inTime = m_updateCheckWait.Wait(update, kUpdateCheckWaitMs);
        {
            std::lock_guard<std::mutex> guard(m_threadLock);
            if (m_hUpdateCheckThread == update)
                m_hUpdateCheckThread.Close();
        }
        g_logger->Info(L"要等待自动更新完成时间：%d", plat::GetTickCount() - waitTick);
        if (!inTime) {
            g_logger->Info(L"自动更新检测超过%d毫秒未完成，登录继续",
                           static_cast<int>(kUpdateCheckWaitMs));
            // The page the check held is usable again: for this run the check is skipped.
            NotifyUpdateCheckState(UPDATE_CHECK_NONE, 0);
        }
    }

    NotifyLoginResult(LOGIN_RESULT_BUSY);

    const AccountInfo account = GetLoginAccount();
    int result = LOGIN_RESULT_TIMEOUT;
    for (int attempt = 1; attempt <= kLoginAttempts && !m_bQuitting; ++attempt) {
        const std::string body =
            LoginBody(account.name, account.encodedPassword, m_strMachineId, GetAppVersionText());
        g_strLoginBody = SStringW(AnsiToWide(body));
        g_logger->Info(L"登录接口之前的时间2：%d", plat::GetTickCount() - m_dwLoginStartTick);
        g_bFastHttpTimeout = 1;
        result = m_account.RequestLogin(GetApiUrlUserLogin(), account, body);
        m_nLoginResult = result;
        if (result != LOGIN_RESULT_TIMEOUT)
            break;
        if (attempt == 1) {
            // The backup address stays in use for the rest of the process.
            g_strApiHost = SStringW(GetServiceSettings().backupHost);
            g_logger->Info(L"启用备用登录接口");
        }
    }
    g_bFastHttpTimeout = 0;

    const std::string loginParam =
        XorHexEncode(LoginKey(), WideToAnsi((account.name + L"|" + account.password).str()));
    g_strLoginParam = SStringW(L"param=") + SStringW(AnsiToWide(loginParam));
    g_strLastLoginName = account.name;

    switch (result) {
        case LOGIN_RESULT_OK:
            LoginSucceeded();
            break;
        case LOGIN_RESULT_TIMEOUT:
            NotifyLoginResult(LOGIN_RESULT_TIMEOUT);
            g_logger->Error(L"%s", m_account.ErrorText());
            break;
        default:
            NotifyLoginResult(result);
            break;
    }

    g_logger->Info(kLogRule);
    return 0;
}

void CClientCore::LoginSucceeded() {
    const AccountInfo account = GetLoginAccount();
    m_pProxyManage->SetAccount(account.name, account.password, m_account.UserId());
    m_bSessionOpen = 1;

    // The areas worker exists (in g_hAreasThread) before the login view hears of the result,
    // so the information window that opens next always finds it; its request goes out after
    // the view call.
    // Without it the lists stay empty, as after a failed request.
    const plat::EventHandle go = plat::EventHandle::Create(true, false);
    g_hAreasThread = StartWorker(L"GetAreasThread", [this, go] {
        go.Wait(plat::kInfinite);
        return GetAreasThread();
    });
    NotifyLoginResult(LOGIN_RESULT_OK);
    go.Set();

    InstallCaCert();
}

plat::DWORD CClientCore::GetAreasThread() {
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlAreasList().c_str(), reply, error, AreasListBody(g_strToken)))
        return 0;
    std::lock_guard<std::mutex> guard(m_dataLock);
    ParseAreasReply(ReplyBytes(reply), m_strReplyMsg, m_provinces, m_cities);
    return 0;
}

std::vector<AreaInfo> CClientCore::GetProvinceList() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_provinces;
}

std::vector<AreaInfo> CClientCore::GetCityList() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_cities;
}

SStringW CClientCore::GetReplyMsg() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_strReplyMsg;
}
