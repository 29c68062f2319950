// The node-list parser of the API layer.
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "service/host_resolve.h"
#include "service/node_list_reply.h"
#include "service/reply_frame.h"
#include "service/reply_parsers.h"
#include "service/reply_values.h"

namespace {

constexpr plat::DWORD kResolveWaitMs = 1000;

}  // namespace

bool HasNodeListShape(const Json::Value& data) {
    if (data.isNull())
        return true;
    if (!data.isObject())
        return false;
    const Json::Value& servers = JsonMember(data, "servers");
    return servers.isNull() || IsArrayOfObjects(servers);
}

void StoreNodeListCounts(const Json::Value& data) {
    if (const Json::Value& count = JsonMember(data, "count"); !count.isNull())
        g_nNodeCount = ReplyTextToInt(count);
    if (const Json::Value& pages = JsonMember(data, "pages"); !pages.isNull())
        g_nNodePages = ReplyInt(pages);
    if (const Json::Value& current = JsonMember(data, "current_page"); !current.isNull())
        g_nNodeCurrentPage = ReplyInt(current);
}

bool ParseServerListReply(const std::string& reply, SOUI::SStringW& msg,
                          std::vector<ProxyNode>& nodes) {
    NodeResolveOptions options;
    options.waitMs = kResolveWaitMs;
    return ParseServerListReply(reply, msg, nodes, options);
}

bool ParseServerListReply(const std::string& reply, SOUI::SStringW& msg,
                          std::vector<ProxyNode>& nodes, const NodeResolveOptions& options) {
    nodes.clear();
    NodeListReply read;
    if (!ReadNodeListReply(reply, FieldKey(), &read))
        return false;
    const ReplyFrame& frame = read.frame;
    if (frame.hasMsg && !frame.Ok()) {
        msg = frame.msg;
        return false;
    }
    const Json::Value& data = frame.Data();
    if (!HasNodeListShape(data))
        return false;
    if (data.isNull())
        return true;

    StoreNodeListCounts(data);

    HostResolveSlots block;
    nodes = std::move(read.nodes);
    ResolveListAddresses(block, read.hosts, nodes, options);
    return true;
}
