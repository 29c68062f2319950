// Every API reply parser on arbitrary reply bytes, as they come out of the transport (raw and
// cut at the first "{"). Node addresses are "resolved" by echoing the host text, so no input
// makes a lookup leave the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "service/host_resolve.h"
#include "service/reply_parsers.h"

namespace {

plat::DWORD EchoHost(const std::shared_ptr<ResolveJob>& job) {
    job->ip = job->host.c_str();
    return 1;
}

void ParseAll(const std::string& reply) {
    SOUI::SStringW msg;
    SOUI::SStringW a;
    SOUI::SStringW b;
    SOUI::SStringW c;
    int number = 0;
    ParseVerifyCodeReply(reply, msg, a);
    ParseVerifyCodeUserReply(reply, msg, a, b, c);
    std::vector<ProductInfo> products;
    ParseProductsReply(reply, msg, products);
    ParseOrderInfoReply(reply, msg, a);
    std::vector<OrderInfo> unpaid;
    std::vector<OrderInfo> paid;
    std::vector<OrderInfo> all;
    if (ParseOrderListReply(reply, msg, number, unpaid, paid, all) &&
        unpaid.size() + paid.size() > all.size())
        std::abort();
    std::vector<AreaInfo> provinces;
    std::vector<AreaInfo> cities;
    ParseAreasReply(reply, msg, provinces, cities);
    ParsePayOrderReply(reply, msg, a, b);
    ParseUserInfoReply(reply, msg);
    ParseCouponReply(reply, msg, a);
    if (!ParseCheckOnlineReply(reply, msg, number) && number == 200)
        std::abort();
    ParseBindPhoneReply(reply, msg);
    ParseConnectReply(reply, msg);
    ParseUserIpReply(reply, msg, a);
    NoticeInfo notice;
    ParseNoticeReply(reply, msg, notice);
    NodeResolveOptions options;
    options.waitMs = 5000;
    options.serverRoutine = EchoHost;
    options.pingRoutine = EchoHost;
    std::vector<ProxyNode> nodes;
    if (ParseServerListReply(reply, msg, nodes, options)) {
        for (const ProxyNode& node : nodes) {
            if (node.server_ip != node.server_ip_copy || node.vp != node.vp_copy)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ParseAll(reply);
    ParseAll(FromFirstBrace(reply));
    return 0;
}
