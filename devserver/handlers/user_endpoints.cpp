// /api/user/login: the log-in with its result cases.
//   - missing or unscrambleable fields: code 400 with a message;
//   - unknown user or wrong password: code 401 with a message;
//   - a disabled account: code 403 without a message;
//   - otherwise code 200 with the account's data; "is_expired" 1 when its expiry has passed,
//     "is_updating" 1 when the client's version is below the data set's minimum.
#include <json/json.h>

#include <ctime>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/form_reader.h"

namespace devserver {
namespace {

std::string JoinRoutes(const std::vector<std::string>& routes) {
    std::string out;
    for (const std::string& route : routes) {
        if (!out.empty())
            out += "|";
        out += route;
    }
    return out;
}

HttpReply Login(const HttpRequest& request, ServiceState& state) {
    const FormReader form(ParseForm(request.body), state.Codec());
    std::vector<std::string> values;
    if (!form.AllScrambled({"username", "password", "device", "app_version", "device_type"},
                           &values))
        return ServiceReply(400, "参数错误");
    const std::string& username = values[0];
    const std::string& password = values[1];
    const std::string& device = values[2];
    const std::string& appVersion = values[3];

    const DataSet data = state.Data();
    const Account* account = data.FindAccount(username);
    if (!account || account->password != password)
        return ServiceReply(401, "用户名或密码错误");
    if (account->disabled) {
        Json::Value root(Json::objectValue);
        root["code"] = 403;
        return HttpReply::Json(root);
    }

    std::time_t expiry = 0;
    ParseServiceTime(account->expire_time, &expiry);
    const bool expired = expiry <= std::time(nullptr);
    const bool updating =
        !data.min_app_version.empty() && CompareVersions(appVersion, data.min_app_version) < 0;

    Json::Value body(Json::objectValue);
    body["id"] = account->id;
    body["expire_time"] = account->expire_time;
    body["is_expired"] = expired ? 1 : 0;
    body["route"] = JoinRoutes(account->routes);
    body["phone"] = account->phone;
    body["is_updating"] = updating ? 1 : 0;
    body["client_ip"] = account->client_ip.empty() ? request.peer : account->client_ip;
    body["token"] = state.OpenSession(username, device);
    return ServiceReply(200, "登录成功", body);
}

}  // namespace

void RegisterUserEndpoints(Router& router, ServiceState& state) {
    router.Add("POST", kPathLogin, [&state](const HttpRequest& r) { return Login(r, state); });
}

}  // namespace devserver
