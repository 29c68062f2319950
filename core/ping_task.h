// The record of one latency test: the nodes of one node-list fetch (tag = their seq) and,
// once done, their probe results. Copies copy every field and the node vector.
#pragma once

#include <vector>

#include "service/proxy_node.h"

class IView;
class CClientCore;

struct PingTask {
    IView* window = nullptr;  // the information window's view; told (8, 0) when done
    CClientCore* controller = nullptr;
    int reserved = 0;  // no operation sets it
    int tag = 0;       // seq of the nodes
    std::vector<ProxyNode> nodes;
    int done = 0;  // 1 once every node is probed
};
