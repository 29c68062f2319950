// Account endpoints besides the log-in: /api/user/logout, /api/sms/send-code,
// /api/user/register, /api/user/retrieve-password, /api/user/bind-phone, /api/user/user-info
// and /api/widget/user-ip.
//   - send-code: a new six-digit code for the phone, sent back scrambled in data.code (the
//     client compares it); data.userId and data.username when an account has that phone;
//   - register and retrieve-password check the code last sent to the phone;
//   - bind-phone checks the user's password (scrambled in the form, as typed).
#include <json/json.h>

#include <algorithm>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"

namespace devserver {
namespace {

constexpr size_t kMinPasswordLength = 6;

// No code matches when SmsCode gives an empty text, so an empty submitted code cannot pass for a
// phone with no code on record.
bool CodeMatches(const ServiceState& state, const std::string& phone, const std::string& code) {
    const std::string expected = state.SmsCode(phone);
    return !expected.empty() && code == expected;
}

HttpReply Logout(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    std::vector<std::string> values;
    // Index 0 is the username, and it must name the token's own user. Each of the four fields must
    // be present and unscramble, or the request is refused with 400.
    if (!form.AllScrambled({"username", "password", "mask", "app_version"}, &values))
        return BadRequest();
    if (values[0] != session->username)
        return NotLoggedIn();
    // Both calls are keyed by the same session token: the tunnel record is removed first, then the
    // session itself.
    state.StopConnection(session->token);
    state.CloseSession(session->token);
    return ServiceReply(200, "退出成功");
}

HttpReply SendCode(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<std::string> phone = form.Scrambled("phone");
    // The mask must be present and unscramble, even though its value is not used here.
    if (!phone || !form.Scrambled("mask"))
        return BadRequest();
    if (!IsPhoneNumber(*phone))
        return BadRequest("手机号格式错误");
    // The code is sent back through the field codec, as noted in the header. It is the value
    // CodeMatches compares against later.
    const std::string code = state.IssueSmsCode(*phone);
    Json::Value body(Json::objectValue);
    body["code"] = state.Codec().Encode(code);
    // data is a local DataSet, and the account pointer points into it, so the pointer is only read
    // while data is in scope.
    DataSet data = state.Data();
    if (const Account* account = data.FindAccountByPhone(*phone)) {
        body["userId"] = account->id;
        body["username"] = account->username;
    }
    return ServiceReply(200, "验证码已发送", body);
}

HttpReply Register(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    std::vector<std::string> v;
    // The indices that follow are username 0, password 1, password2 2, phone 3, mask 4 and code 5.
    // The mask is required but never read.
    if (!form.AllScrambled({"username", "password", "password2", "phone", "mask", "code"}, &v))
        return BadRequest();
    const std::string& username = v[0];
    if (username.empty())
        return BadRequest("用户名不能为空");
    if (v[1].size() < kMinPasswordLength)
        return BadRequest("密码不能少于六位");
    if (v[1] != v[2])
        return BadRequest("两次密码不一致");
    if (!IsPhoneNumber(v[3]))
        return BadRequest("手机号格式错误");
    // The code is checked after every format check, so a malformed request is refused before any
    // code lookup.
    if (!CodeMatches(state, v[3], v[5]))
        return BadRequest("验证码错误");
    bool taken = false;
    // The name check and the insert run inside one UpdateData call. The lambda reports a clash
    // through the captured flag instead of a return value.
    state.UpdateData([&](DataSet& data) {
        if (data.FindAccount(username)) {
            taken = true;
            return;
        }
        Account account;
        // The new id is one past the largest of the default id and all existing ids, so existing
        // ids 3 and 7 give 8.
        for (const Account& a : data.accounts)
            account.id = std::max(account.id, a.id);
        ++account.id;
        account.username = username;
        account.password = v[1];
        account.phone = v[3];
        // An empty expiry text does not parse, so ExtendExpiry counts the day from now.
        account.expire_time = ExtendExpiry("", 1);  // one day to try
        data.accounts.push_back(account);
    });
    if (taken)
        return BadRequest("用户名已存在");
    return ServiceReply(200, "注册成功");
}

HttpReply RetrievePassword(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    std::vector<std::string> v;
    // The indices are phone 0, password 1, code 2 and mask 3. There is no repeated password to
    // compare.
    if (!form.AllScrambled({"phone", "password", "code", "mask"}, &v))
        return BadRequest();
    if (v[1].size() < kMinPasswordLength)
        return BadRequest("密码不能少于六位");
    // The code must match before the account lookup, so an unregistered phone is only reported as
    // 404 once a valid code has been given.
    if (!CodeMatches(state, v[0], v[2]))
        return BadRequest("验证码错误");
    bool found = false;
    state.UpdateData([&](DataSet& data) {
        if (Account* account = data.FindAccountByPhone(v[0])) {
            account->password = v[1];
            found = true;
        }
    });
    if (!found)
        return ServiceReply(404, "手机号未注册");
    return ServiceReply(200, "密码修改成功");
}

HttpReply BindPhone(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    std::vector<std::string> v;
    if (!form.AllScrambled({"username", "phone", "password", "mask"}, &v))
        return BadRequest();
    if (v[0] != session->username)
        return NotLoggedIn();
    if (!IsPhoneNumber(v[1]))
        return BadRequest("手机号格式错误");
    bool passwordOk = false;
    // The password is compared with the stored text as it was unscrambled from the form. The phone
    // changes only when the account still exists and the password matches, and no SMS code is
    // asked for.
    state.UpdateData([&](DataSet& data) {
        Account* account = data.FindAccount(session->username);
        if (account && account->password == v[2]) {
            account->phone = v[1];
            passwordOk = true;
        }
    });
    if (!passwordOk)
        return ServiceReply(401, "密码错误");
    return ServiceReply(200, "绑定成功");
}

HttpReply UserInfo(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    const std::optional<std::string> username = form.Scrambled("username");
    if (!username)
        return BadRequest();
    // The account is looked up by the session's username, so a form naming another user gets 401
    // even when that account exists.
    const DataSet data = state.Data();
    const Account* account = data.FindAccount(session->username);
    if (*username != session->username || !account)
        return NotLoggedIn();
    Json::Value body(Json::objectValue);
    body["id"] = account->id;
    body["username"] = account->username;
    body["phone"] = account->phone;
    body["expire_time"] = account->expire_time;
    return ServiceReply(200, "获取成功", body);
}

// No session or form is needed; the reply echoes the connection's peer address.
HttpReply UserIp(const HttpRequest& request) {
    Json::Value body(Json::objectValue);
    body["ip"] = request.peer;
    return ServiceReply(200, "获取成功", body);
}

}  // namespace

// Each lambda captures state by reference, so the ServiceState must outlive the router. Every
// route accepts POST only.
void RegisterAccountEndpoints(Router& router, ServiceState& state) {
    router.Add("POST", kPathLogout, [&state](const HttpRequest& r) { return Logout(r, state); });
    router.Add("POST", kPathSendCode,
               [&state](const HttpRequest& r) { return SendCode(r, state); });
    router.Add("POST", kPathRegister,
               [&state](const HttpRequest& r) { return Register(r, state); });
    router.Add("POST", kPathRetrievePassword,
               [&state](const HttpRequest& r) { return RetrievePassword(r, state); });
    router.Add("POST", kPathBindPhone,
               [&state](const HttpRequest& r) { return BindPhone(r, state); });
    router.Add("POST", kPathUserInfo,
               [&state](const HttpRequest& r) { return UserInfo(r, state); });
    router.Add("POST", kPathUserIp, [](const HttpRequest& r) { return UserIp(r); });
}

}  // namespace devserver
