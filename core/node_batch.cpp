/*
 * Holds one fetch's nodes behind a shared pointer so that copies of a batch share them. Writing
 * goes through Mutable, which copies the vector first when another batch holds it. Share hands out
 * one node whose lifetime is tied to the whole vector.
 */
#include "core/node_batch.h"

#include <functional>
#include <utility>

NodeBatch::NodeBatch(std::vector<ProxyNode> nodes)
    : m_nodes(std::make_shared<std::vector<ProxyNode>>(std::move(nodes))) {}

const std::vector<ProxyNode>& NodeBatch::Nodes() const {
    static const std::vector<ProxyNode> kNone;
    return m_nodes ? *m_nodes : kNone;
}

std::vector<ProxyNode>& NodeBatch::Mutable() {
    if (!m_nodes)
        m_nodes = std::make_shared<std::vector<ProxyNode>>();
    else if (m_nodes.use_count() > 1)
        m_nodes = std::make_shared<std::vector<ProxyNode>>(*m_nodes);
    return *m_nodes;
}

std::shared_ptr<const ProxyNode> NodeBatch::Share(const ProxyNode* node) const {
    if (!m_nodes || m_nodes->empty())
        return nullptr;
    const std::less<const ProxyNode*> before;
    const ProxyNode* const first = m_nodes->data();
    // std::less orders any pointers, so the range test is defined even for a node of another
    // vector.
    if (before(node, first) || !before(node, first + m_nodes->size()))
        return nullptr;
    // Aliasing constructor: the result points at node but owns a reference to the whole vector.
    return std::shared_ptr<const ProxyNode>(m_nodes, node);
}
