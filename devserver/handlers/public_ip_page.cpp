// The outside what-is-my-IP page: one line "当前 IP：<ip>  来自于：<location>" and a line feed.
#include "devserver/handlers/endpoints.h"

namespace devserver {
namespace {

HttpReply PublicIp(const HttpRequest& request, const ServiceState& state) {
    const PublicIpPage page = state.Data().public_ip;
    const std::string ip = page.ip.empty() ? request.peer : page.ip;
    return HttpReply::Text("当前 IP：" + ip + "  来自于：" + page.location + "\n",
                           "text/html; charset=utf-8");
}

}  // namespace

void RegisterPublicIpPage(Router& router, ServiceState& state) {
    router.Add("GET", kPathPublicIp, [&state](const HttpRequest& r) { return PublicIp(r, state); });
}

}  // namespace devserver
