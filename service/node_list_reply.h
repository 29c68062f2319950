// A node-list reply read once: its frame, and the records of its "data"."servers" with their
// address texts (FillProxyNode's rules).
//
// The elements of a list in the plain form the service sends (objects of texts, small integers
// and nulls, no comments, no repeated keys) are read straight into the records, without a
// document tree; the frame is then parsed with the list emptied. Any other reply is parsed
// whole as a tree. Both ways give the same frame and the same records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "service/proxy_node.h"
#include "service/reply_frame.h"

// The most nodes one reply may hold (a page holds tens): a list past it is refused whole, so
// that a reply of many tiny elements cannot make records by the million.
constexpr size_t kMaxNodeListNodes = 10000;

struct NodeListReply {
    ReplyFrame frame;
    std::vector<ProxyNode> nodes;  // filled only when the data has the node list's shape
    std::vector<ProxyNodeHosts> hosts;
    bool tooManyNodes = false;  // refused: more than kMaxNodeListNodes
};

// False when the frame is unreadable (see ReadReplyFrame), or when the list holds more than
// kMaxNodeListNodes elements (tooManyNodes then says so). Records are made as elements are
// read: what a reply reserves follows what it holds.
bool ReadNodeListReply(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

namespace detail {

// The two ways apart. A reply that is not in the plain form leaves `out` with nothing of use.
// kTooMany: a plain list longer than kMaxNodeListNodes, refused as soon as that is seen.
enum class PlainNodeList { kNotPlain, kUnreadable, kRead, kTooMany };
PlainNodeList ReadPlainNodeList(std::string_view reply, const std::string& fieldKey,
                                NodeListReply* out);
bool ReadNodeListAsTree(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

}  // namespace detail
