// /api/error/error-report: the client's failure reports, read by the known key order (a
// value may hold '&' or '='), kept for tests. The reply is not read by the client.
#include <cstdlib>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/form_reader.h"

namespace devserver {
namespace {

HttpReply Report(const HttpRequest& request, ServiceState& state) {
    const FormFields form = ParseFormByKeys(request.body, {"username", "error_code", "error_msg",
                                                           "memo", "app_version", "token", "mask"});
    if (!form.Has("error_code"))
        return ServiceReply(400, "参数错误");
    ErrorReport report;
    report.usernameField = form.Get("username");
    report.username = state.Codec().Decode(report.usernameField).value_or("");
    report.errorCode = std::atoi(form.Get("error_code").c_str());
    report.errorMsg = form.Get("error_msg");
    report.memo = form.Get("memo");
    report.appVersion = form.Get("app_version");
    report.token = form.Get("token");
    report.mask = form.Get("mask");
    state.AddErrorReport(std::move(report));
    return ServiceReply(200, "ok");
}

}  // namespace

void RegisterErrorReportEndpoint(Router& router, ServiceState& state) {
    router.Add("POST", kPathErrorReport,
               [&state](const HttpRequest& r) { return Report(r, state); });
}

}  // namespace devserver
