// The nodes of one node-list fetch, shared by the copies that only read them: the manager's
// second copy, the controller's snapshot, the latency test's tasks and their copies, the
// results the windows read, a node a connect dials. A copy costs a reference, not the nodes;
// a copy that writes (the latency test filling in its results) gets nodes of its own first.
// Reads look like a vector's.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "service/proxy_node.h"

class NodeBatch {
public:
    using const_iterator = std::vector<ProxyNode>::const_iterator;

    NodeBatch() = default;
    NodeBatch(std::vector<ProxyNode> nodes);  // implicit: it stands where a vector stood
    NodeBatch(std::initializer_list<ProxyNode> nodes) : NodeBatch(std::vector<ProxyNode>(nodes)) {}

    size_t size() const { return m_nodes ? m_nodes->size() : 0; }
    bool empty() const { return size() == 0; }
    const ProxyNode& operator[](size_t index) const { return (*m_nodes)[index]; }
    const ProxyNode& front() const { return m_nodes->front(); }
    const_iterator begin() const { return Nodes().begin(); }
    const_iterator end() const { return Nodes().end(); }
    const std::vector<ProxyNode>& Nodes() const;

    // The nodes for writing, made this batch's own first when another copy shares them.
    // Call it only where no other thread reads this very object.
    std::vector<ProxyNode>& Mutable();
    // Whether another copy shares the nodes.
    bool IsShared() const { return m_nodes && m_nodes.use_count() > 1; }
    // One of the nodes, sharing the batch (which then lives as long as it); null for a node of
    // another batch.
    std::shared_ptr<const ProxyNode> Share(const ProxyNode* node) const;

private:
    std::shared_ptr<std::vector<ProxyNode>> m_nodes;  // null: no node; shared: read only
};
