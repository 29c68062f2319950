// The nodes of a fetch shared between the copies that read them: a copy costs no nodes, and a
// write gets nodes of its own and leaves the other copies as they were.
#include "core/node_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

ProxyNode Named(const wchar_t* name) {
    ProxyNode node;
    node.id = L"1";
    node.server_name = name;
    return node;
}

TEST(NodeBatch, CopiesShareUntilOneWrites) {
    NodeBatch first(std::vector<ProxyNode>{Named(L"a"), Named(L"b")});
    const NodeBatch second = first;
    EXPECT_EQ(second.Nodes().data(), first.Nodes().data());
    EXPECT_TRUE(first.IsShared());

    first.Mutable()[0].latency_text = L"12ms";
    EXPECT_NE(second.Nodes().data(), first.Nodes().data());
    EXPECT_EQ(first[0].latency_text, L"12ms");
    EXPECT_EQ(second[0].latency_text, L"");
    EXPECT_FALSE(first.IsShared());

    // A batch of its own is written in place.
    const ProxyNode* const own = first.Nodes().data();
    first.Mutable()[1].loss = L"0%";
    EXPECT_EQ(first.Nodes().data(), own);

    const NodeBatch none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

// One node handed out keeps the nodes it lies in alive, whatever happens to the batch.
TEST(NodeBatch, ASharedNodeKeepsItsNodes) {
    std::shared_ptr<const ProxyNode> node;
    {
        const NodeBatch batch(std::vector<ProxyNode>{Named(L"a"), Named(L"b")});
        node = batch.Share(&batch[1]);
        EXPECT_EQ(node.get(), &batch[1]);
        EXPECT_TRUE(batch.IsShared());
        const NodeBatch other(std::vector<ProxyNode>{Named(L"c")});
        EXPECT_EQ(batch.Share(&other[0]), nullptr);
        EXPECT_EQ(NodeBatch().Share(&other[0]), nullptr);
    }
    EXPECT_EQ(node->server_name, L"b");
}

}  // namespace
