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

bool SameNode(const ProxyNode& a, const ProxyNode& b) {
    return a.seq == b.seq && a.id == b.id && a.area_id == b.area_id &&
           a.server_name == b.server_name && a.online == b.online && a.server_ip == b.server_ip &&
           a.server_ip_copy == b.server_ip_copy && a.ping_ip == b.ping_ip &&
           a.ping_ip_copy == b.ping_ip_copy && a.server_memo == b.server_memo &&
           a.is_run == b.is_run && a.level == b.level && a.max_online == b.max_online &&
           a.device_type == b.device_type && a.vp == b.vp && a.vn == b.vn &&
           a.server_type == b.server_type && a.support == b.support && a.l2tp_key == b.l2tp_key &&
           a.server_user == b.server_user && a.mode_supported[0] == b.mode_supported[0] &&
           a.mode_supported[1] == b.mode_supported[1] &&
           a.mode_supported[2] == b.mode_supported[2] && a.loss == b.loss &&
           a.quality == b.quality && a.latency_text == b.latency_text && a.latency == b.latency &&
           a.score == b.score && a.latency_offset == b.latency_offset && a.vn_copy == b.vn_copy &&
           a.vp_copy == b.vp_copy && a.is_recommend == b.is_recommend;
}

bool SameHosts(const ProxyNodeHosts& a, const ProxyNodeHosts& b) {
    return a.hasServerIp == b.hasServerIp && a.serverHost == b.serverHost &&
           a.hasPingIp == b.hasPingIp && a.pingHost == b.pingHost;
}

// The plain way reads the frame with the list emptied; the tree's frame, with its list
// emptied, must be the same.
bool SameFrame(const ReplyFrame& plain, ReplyFrame tree) {
    if (plain.code != tree.code || plain.hasMsg != tree.hasMsg || plain.msg != tree.msg)
        return false;
    if (!tree.root.isObject() || !tree.root["data"].isObject())
        return false;
    tree.root["data"]["servers"] = Json::Value(Json::arrayValue);
    return plain.root == tree.root;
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
    if (!SameFrame(plain.frame, tree.frame) || plain.nodes.size() != tree.nodes.size() ||
        plain.hosts.size() != tree.hosts.size() || plain.nodes.size() != plain.hosts.size())
        std::abort();
    for (size_t i = 0; i < plain.nodes.size(); ++i) {
        if (!SameNode(plain.nodes[i], tree.nodes[i]) || !SameHosts(plain.hosts[i], tree.hosts[i]))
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
