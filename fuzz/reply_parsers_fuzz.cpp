// Every API reply parser on arbitrary reply bytes, as they come out of the transport (raw and
// cut at the first "{"). Node addresses are "resolved" by echoing the host text, so no input
// makes a lookup leave the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/scrambler_keys.h"
#include "service/host_resolve.h"
#include "service/node_list_reply.h"
#include "service/reply_parsers.h"

namespace {

plat::DWORD EchoHost(const std::shared_ptr<ResolveJob>& job) {
    job->ip = job->host.c_str();
    return 1;
}

// A node list read straight into records must give what the tree gives.
void CompareNodeListWays(const std::string& reply) {
    NodeListReply plain;
    const detail::PlainNodeList way = detail::ReadPlainNodeList(reply, FieldKey(), &plain);
    if (way == detail::PlainNodeList::kNotPlain)
        return;
    NodeListReply tree;
    if (detail::ReadNodeListAsTree(reply, FieldKey(), &tree) !=
        (way == detail::PlainNodeList::kRead))
        std::abort();
    if (way != detail::PlainNodeList::kRead)
        return;
    if (plain.frame.code != tree.frame.code || plain.frame.msg != tree.frame.msg ||
        plain.nodes.size() != tree.nodes.size())
        std::abort();
    for (size_t i = 0; i < plain.nodes.size(); ++i) {
        const ProxyNode& a = plain.nodes[i];
        const ProxyNode& b = tree.nodes[i];
        if (a.id != b.id || a.server_name != b.server_name || a.vp != b.vp ||
            a.online != b.online || a.server_user != b.server_user ||
            plain.hosts[i].serverHost != tree.hosts[i].serverHost)
            std::abort();
    }
}

void ParseAll(const std::string& reply) {
    CompareNodeListWays(reply);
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
