// A node-list reply read once: its frame, and the records of its "data"."servers" with their
// address texts (FillProxyNode's rules).
//
// The reply is walked as the JSON reader's dialect (JsonPull), without a document tree: the
// elements of the list go straight into records, and the reader then parses a frame made of
// the members it reads ("code", "msg", and of "data" the counts and the list, emptied). What
// nothing reads builds nothing, whatever the reply holds beside its list. A reply the reader
// refuses is refused, and one it takes gives the frame and the records its tree gives.
#pragma once

#include <cstddef>
#include <string>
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
// read, none past the bound: what a reply reserves follows what it holds.
bool ReadNodeListReply(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

namespace detail {

// The same reply parsed whole as a tree, as every other reply is: what ReadNodeListReply must
// give (tests compare the two).
bool ReadNodeListAsTree(const std::string& reply, const std::string& fieldKey, NodeListReply* out);

}  // namespace detail
