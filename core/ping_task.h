// The record of one latency test: the nodes of one node-list fetch (tag = their seq) and,
// once done, their probe results. Copies share the nodes until one of them writes to them.
#pragma once

#include "core/node_batch.h"

class IView;
class CClientCore;

struct PingTask {
    IView* window = nullptr;  // the information window's view; told (8, 0) when done
    CClientCore* controller = nullptr;
    int reserved = 0;  // no operation sets it
    int tag = 0;       // seq of the nodes
    NodeBatch nodes;
    int done = 0;  // 1 once every node is probed
};
