// A node-list reply read once: its frame, and the records of its "data"."servers" with their
// address texts (FillProxyNode's rules).
//
// The elements of a list in the plain form the service sends (objects of texts, small integers
// and nulls, no comments, no repeated keys) are read straight into the records, without a
// document tree; the frame is then parsed with the list emptied. Any other reply is parsed
// whole as a tree. Both ways give the same frame and the same records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/proxy_node.h"
#include "service/reply_frame.h"

struct NodeListReply {
    ReplyFrame frame;
    std::vector<ProxyNode> nodes;  // filled only when the data has the node list's shape
    std::vector<ProxyNodeHosts> hosts;
};

// False when the frame is unreadable (see ReadReplyFrame).
bool ReadNodeListReply(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

namespace detail {

// The two ways apart. A reply that is not in the plain form leaves `out` with nothing of use.
enum class PlainNodeList { kNotPlain, kUnreadable, kRead };
PlainNodeList ReadPlainNodeList(std::string_view reply, const std::string& fieldKey,
                                NodeListReply* out);
bool ReadNodeListAsTree(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

}  // namespace detail
