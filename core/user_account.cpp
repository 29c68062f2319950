// The log-in request and its reply.
#include "core/user_account.h"

#include <utility>

#include "common/log_mask.h"
#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "core/core_states.h"
#include "service/http_transport.h"
#include "service/json_reply.h"
#include "service/reply_frame.h"
#include "service/reply_parsers.h"
#include "service/reply_values.h"
#include "service/text_time.h"

using SOUI::SStringW;

// RequestLogin waits on this event before reading a reply, and IpLocationThread sets it whenever a
// lookup ends.
CUserAccount::CUserAccount() : m_hLocationEvent(plat::EventHandle::Create(true, true)) {}

CUserAccount::~CUserAccount() = default;

void CUserAccount::SetRouteSink(std::function<void(const std::vector<RouteItem>&)> sink) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_routeSink = std::move(sink);
}

// The steps run in a fixed order: store the body as the last request, post it, wait for the
// location event, record the user name, parse the reply, then map the members to a result. Only on
// success does it remember the account and run the location lookup.
int CUserAccount::RequestLogin(SStringW url, AccountInfo account, std::string body) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strRequest = AnsiToWide(body);
    }
    const plat::DWORD requestTick = plat::GetTickCount();
    std::wstring reply;
    SStringW error;
    if (!ApiPost(url.c_str(), reply, error, body)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strError = error;
        m_nErrorCode = kLoginErrorRequest;
        return LOGIN_RESULT_TIMEOUT;
    }
    g_bFastHttpTimeout = 0;
    g_logger->Info(L"登录接口url使用时间：%d", plat::GetTickCount() - requestTick);
    const plat::DWORD waitTick = plat::GetTickCount();
    // Blocks until the event is set, with no time limit; each run of IpLocationThread ends by
    // setting it.
    m_hLocationEvent.Wait(plat::kInfinite);
    const plat::DWORD waitedTick = plat::GetTickCount();
    g_logger->Info(L"等待获取ip归属地时间：%d", waitedTick - waitTick);
    // From here IsLocationDone reads false until the lookup below sets it again; on the early
    // returns below no lookup runs, so it stays false.
    m_bLocationDone = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_strUserName = account.name;
    }

    // Both an unreadable reply and a refusal with a message land here, and the raw reply becomes
    // the error text; a refusal's message is also in g_strLoginMsg.
    if (!ParseLoginReply(ReplyBytes(reply))) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_nErrorCode = kLoginErrorUnreadable;
            m_strError = SStringW(reply);
        }
        g_logger->WriteText(reply);
        return LOGIN_RESULT_PARSE_ERROR;
    }
    // The checks run in this order, so a reply with is_updating 1 gives FORCE_UPDATE even when its
    // code is a failure.
    if (IsUpdating())
        return LOGIN_RESULT_FORCE_UPDATE;
    if (!IsLoginOk())
        return LOGIN_RESULT_REJECTED;
    if (IsExpired())
        return LOGIN_RESULT_EXPIRED;

    RememberAccount(account);
    g_logger->Info(L"处理登录数据的时间：%d", plat::GetTickCount() - waitedTick);
    // The lookup runs on its own thread but is waited for, or runs here when the thread does not
    // start; either way it has finished before the client address is copied below.
    plat::ThreadHandle lookup = plat::ThreadHandle::Start([this] { return IpLocationThread(); });
    if (lookup)
        lookup.Wait(plat::kInfinite);
    else
        IpLocationThread();
    g_userInfo.strLoginClientIp = SStringW(ClientIp());
    return LOGIN_RESULT_OK;
}

// Each field is written only when its key is present, so a key missing from this reply keeps the
// value of an earlier one.
bool CUserAccount::ParseLoginReply(const std::string& reply) {
    ReplyFrame frame;
    if (!ReadReplyFrame(reply, frame))
        return false;
    const Json::Value& data = frame.Data();
    if (!IsAbsentOrObject(data))
        return false;

    std::vector<RouteItem> routes;
    bool haveRoutes = false;
    std::function<void(const std::vector<RouteItem>&)> sink;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bLoginOk = frame.Ok() ? 1 : 0;
        // A refusal with a message returns false before the data is read; a refusal without one
        // goes on, returns true, and RequestLogin then answers REJECTED.
        if (frame.hasMsg) {
            g_strLoginMsg = L"";
            if (!m_bLoginOk) {
                g_strLoginMsg = SStringW(frame.msg);
                return false;
            }
        }
        if (JsonHas(data, "id")) {
            m_nUserId = ReplyInt(data["id"]);
            g_strUserId.Format(L"%d", m_nUserId);
        }
        if (JsonHas(data, "expire_time")) {
            m_strExpireTime = SStringW(ReplyText(data["expire_time"]));
            g_strExpireTime = m_strExpireTime;
        }
        // Only the number 1 counts; 0, 2 or any other value clears the flag.
        if (JsonHas(data, "is_expired"))
            m_bExpired = ReplyInt(data["is_expired"]) == 1 ? 1 : 0;
        if (JsonHas(data, "route")) {
            const std::wstring text = ReplyText(data["route"]);
            // An empty route text leaves the previous routes and does not call the sink.
            if (!text.empty()) {
                ParseRoutes(&m_parsedRoutes, text);
                routes = m_parsedRoutes;
                haveRoutes = true;
                // The sink is copied here and called after the lock is released, so it may call
                // this object's getters without locking m_lock twice.
                sink = m_routeSink;
            }
        }
        if (JsonHas(data, "phone")) {
            m_strPhone = ReplyText(data["phone"]);
            g_userInfo.strPhone = SStringW(m_strPhone);
        }
        if (JsonHas(data, "is_updating"))
            m_bUpdating = ReplyInt(data["is_updating"]) == 1 ? 1 : 0;
        if (JsonHas(data, "client_ip")) {
            m_strClientIp = ReplyText(data["client_ip"]);
            g_strClientIp = SStringW(m_strClientIp);
        }
        if (JsonHas(data, "token")) {
            const std::wstring token = ReplyText(data["token"]);
            AddLogSecret(token);
            g_strToken = SStringW(token);
        }
    }
    if (haveRoutes && sink)
        sink(routes);
    return true;
}

void CUserAccount::ParseRoutes(std::vector<RouteItem>* dest, std::wstring text) {
    dest->clear();
    for (const std::wstring& piece : SplitByAny(std::move(text), L"|")) {
        const std::vector<std::wstring> parts = SplitByAny(piece, L":");
        if (parts.size() != 2)
            continue;
        RouteItem item{WideToAnsi(parts[0]), WideToAnsi(parts[1])};
        plat::DWORD address = 0;
        plat::DWORD mask = 0;
        if (!ParseRouteItem(item, address, mask)) {
            g_logger->Warn(L"路由格式错误，跳过: %s", piece);
            continue;
        }
        dest->push_back(std::move(item));
    }
}

// Each getter returns a copy taken under the lock.
std::vector<AccountInfo> CUserAccount::GetAccounts() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_accounts;
}

SStringW CUserAccount::UserName() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strUserName;
}

SStringW CUserAccount::Password() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strPassword;
}

int CUserAccount::UserId() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nUserId;
}

bool CUserAccount::IsExpired() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bExpired != 0;
}

bool CUserAccount::IsUpdating() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bUpdating != 0;
}

bool CUserAccount::IsLoginOk() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bLoginOk != 0;
}

SStringW CUserAccount::ExpireTime() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strExpireTime;
}

std::wstring CUserAccount::Phone() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strPhone;
}

std::wstring CUserAccount::ClientIp() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strClientIp;
}

int CUserAccount::Province() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nProvince;
}

ClientLocation CUserAccount::Location() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return ClientLocation{m_strArea, m_strProvince, m_strCity, m_strIsp};
}

SStringW CUserAccount::ErrorText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strError;
}

int CUserAccount::ErrorCode() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nErrorCode;
}

std::wstring CUserAccount::LastRequest() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strRequest;
}

std::vector<RouteItem> CUserAccount::ParsedRoutes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_parsedRoutes;
}
