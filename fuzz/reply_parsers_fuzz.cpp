// Every API reply parser on arbitrary reply bytes, as they come out of the transport (raw and
// cut at the first "{"). Node addresses are "resolved" by echoing the host text, so no input
// makes a lookup leave the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/scrambler_keys.h"
#include "service/host_resolve.h"
#include "service/json_pull.h"
#include "service/json_reply.h"
#include "service/node_list_reply.h"
#include "service/reply_parsers.h"

namespace {

bool EchoHosts(std::vector<plat::net::NameLookup>& names, plat::DWORD,
               const plat::net::LookupStop&) {
    for (plat::net::NameLookup& name : names) {
        name.address = name.host;
        name.ended = true;
    }
    return true;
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
           a.vp_copy == b.vp_copy && a.is_recommend == b.is_recommend &&
           a.server_host == b.server_host;
}

bool SameHosts(const ProxyNodeHosts& a, const ProxyNodeHosts& b) {
    return a.hasServerIp == b.hasServerIp && a.serverHost == b.serverHost &&
           a.hasPingIp == b.hasPingIp && a.pingHost == b.pingHost;
}

// A member as its readers see it: a container only by its kind.
bool SameRead(const Json::Value& a, const Json::Value& b) {
    return a.type() == b.type() && (a.isArray() || a.isObject() || a == b);
}

// The walk's frame holds only what the tree's frame is read for: the same code and message,
// the same kind of data, its counts, and the same answer to the list's shape.
bool SameFrame(const ReplyFrame& walked, const ReplyFrame& tree) {
    if (walked.code != tree.code || walked.hasMsg != tree.hasMsg || walked.msg != tree.msg)
        return false;
    const Json::Value& a = walked.Data();
    const Json::Value& b = tree.Data();
    if (!SameRead(a, b) || HasNodeListShape(a) != HasNodeListShape(b))
        return false;
    for (const char* count : {"count", "pages", "page_size", "current_page"}) {
        if (!SameRead(JsonMember(a, count), JsonMember(b, count)))
            return false;
    }
    return true;
}

// The reader walks a node list without a tree: it must give what the tree gives, and take
// exactly what the JSON library takes.
void CompareNodeListWays(const std::string& reply) {
    NodeListReply walked;
    const bool readable = ReadNodeListReply(reply, FieldKey(), &walked);
    NodeListReply tree;
    if (detail::ReadNodeListAsTree(reply, FieldKey(), &tree) != readable ||
        walked.tooManyNodes != tree.tooManyNodes)
        std::abort();
    std::string prepared;
    const std::string_view text = PrepareJsonReply(reply, &prepared);
    JsonPull pull(text);
    Json::Value root;
    if (pull.Skip(pull.Next()) != ReadPreparedJsonReply(text, &root))
        std::abort();
    if (!readable)
        return;
    if (!SameFrame(walked.frame, tree.frame) || walked.nodes.size() != tree.nodes.size() ||
        walked.hosts.size() != tree.hosts.size() || walked.nodes.size() != walked.hosts.size())
        std::abort();
    for (size_t i = 0; i < walked.nodes.size(); ++i) {
        if (!SameNode(walked.nodes[i], tree.nodes[i]) || !SameHosts(walked.hosts[i], tree.hosts[i]))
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
    options.lookUp = EchoHosts;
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
