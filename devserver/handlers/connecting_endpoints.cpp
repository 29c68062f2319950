// The tunnel reports: /api/connecting/check (may this machine connect?), /connecting (a tunnel
// is up), /stop (it is down) and /offline (force the account's other machines off with an SMS
// code). "password" is the log-in password scrambled with the field key.
//   - check: code 20001 when the account's connections from other machines already reach
//     its "max_online"; 401 for a wrong password or another user's token;
//   - connecting: 404 for an unknown node; the connection replaces the session's earlier one.
#include <json/json.h>

#include <cstdlib>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"

namespace devserver {
namespace {

// The account of a session whose form names the same user and the right password.
std::optional<Account> CheckedAccount(const FormReader& form, const Session& session,
                                      const ServiceState& state, HttpReply* refusal) {
    // A missing or unscrambleable username or password gives 400. Any mismatch gives 401. The
    // refusal is written only on these failure paths.
    const std::optional<std::string> username = form.Scrambled("username");
    const std::optional<std::string> password = form.Scrambled("password");
    if (!username || !password) {
        *refusal = BadRequest();
        return std::nullopt;
    }
    const DataSet data = state.Data();
    const Account* account = data.FindAccount(session.username);
    // The 401 covers three cases: an account deleted since log-in, a form naming another user, and
    // a stored password that has changed.
    if (!account || *username != session.username || *password != account->password) {
        *refusal = ServiceReply(401, "账号或密码已变更，请重新登录");
        return std::nullopt;
    }
    // The account is copied into the optional because data, and the pointer into it, end when this
    // function returns.
    return *account;
}

HttpReply Check(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    HttpReply refusal;
    const std::optional<Account> account = CheckedAccount(form, *session, state, &refusal);
    if (!account)
        return refusal;
    // The mask is read only after the credentials pass, so a missing mask gives 400 only to an
    // authenticated caller.
    const std::optional<std::string> mask = form.Scrambled("mask");
    if (!mask)
        return BadRequest();
    int others = 0;
    for (const Connection& c : state.Connections()) {
        // Connections from the same mask are not counted, so the caller's own machine reconnecting
        // is never refused. For example, with max_online 2, two connections from other masks give
        // 20001.
        if (c.username == account->username && c.mask != *mask)
            ++others;
    }
    if (others >= account->max_online)
        return ServiceReply(20001, "在线终端数已达上限");
    return ServiceReply(200, "可以连接");
}

HttpReply Connecting(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    HttpReply refusal;
    const std::optional<Account> account = CheckedAccount(form, *session, state, &refusal);
    if (!account)
        return refusal;
    std::vector<std::string> values;
    if (!form.AllScrambled({"server_id", "connect_ip", "mask"}, &values))
        return BadRequest();
    // atoi turns a non-numeric id into 0, which is then looked up like any other id.
    const int serverId = std::atoi(values[0].c_str());
    // The DataSet returned by Data() is a temporary, so the node pointer is only tested for null
    // here.
    if (!state.Data().FindNode(serverId))
        return ServiceReply(404, "线路不存在");
    Connection connection;
    connection.token = session->token;
    connection.username = account->username;
    connection.mask = values[2];
    connection.serverId = serverId;
    connection.connectIp = values[1];
    connection.proxyMode = form.Plain("proxy_mode");
    connection.region = DecodeEscapes(form.Plain("region"));
    connection.city = DecodeEscapes(form.Plain("city"));
    connection.isp = DecodeEscapes(form.Plain("isp"));
    state.StartConnection(std::move(connection));
    return ServiceReply(200, "连接成功");
}

HttpReply Stop(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    HttpReply refusal;
    if (!CheckedAccount(form, *session, state, &refusal))
        return refusal;
    state.StopConnection(session->token);
    return ServiceReply(200, "断开成功");
}

HttpReply Offline(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    std::vector<std::string> values;
    // The fields are phone 0, mask 1, code 2 and client_id 3. All four must unscramble, though
    // client_id is not used. Unlike the other handlers here, no password is checked.
    if (!form.AllScrambled({"phone", "mask", "code", "client_id"}, &values))
        return BadRequest();
    const std::string& phone = values[0];
    const DataSet data = state.Data();
    const Account* account = data.FindAccount(session->username);
    // An account with no bound phone is always refused, so a matching empty phone cannot slip
    // through.
    if (!account || account->phone.empty() || account->phone != phone)
        return BadRequest("手机号与账号不符");
    const std::string expected = state.SmsCode(phone);
    // This repeats the SMS rule used for register: an empty stored code never matches.
    if (expected.empty() || values[2] != expected)
        return BadRequest("验证码错误");
    // The caller's mask is passed so that the connections from its own machine are kept while the
    // account's others are dropped.
    state.DropOtherConnections(account->username, values[1]);
    return ServiceReply(200, "已强制其他终端下线");
}

}  // namespace

// The lambdas hold state by reference, so the ServiceState must outlive the router.
void RegisterConnectingEndpoints(Router& router, ServiceState& state) {
    router.Add("POST", kPathConnectingCheck,
               [&state](const HttpRequest& r) { return Check(r, state); });
    router.Add("POST", kPathConnecting,
               [&state](const HttpRequest& r) { return Connecting(r, state); });
    router.Add("POST", kPathConnectingStop,
               [&state](const HttpRequest& r) { return Stop(r, state); });
    router.Add("POST", kPathConnectingOffline,
               [&state](const HttpRequest& r) { return Offline(r, state); });
}

}  // namespace devserver
