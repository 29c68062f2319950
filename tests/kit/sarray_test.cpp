/*
 * Checks SOUI::SArray with an element that holds a vector, so copying on Add and keeping elements
 * whole as the array grows both matter. The fixture adds six tasks tagged 1 to 6, each with as
 * many nodes as its tag, and checks that Add returns each new index. The tests cover removing
 * ranges, clipped at the end, std::out_of_range on bad indexes, and editing elements in place.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/sarray.h"
#include "kit/sstring.h"

namespace {

// Shaped like the latency-test records the array holds: a tag and a vector.
struct Task {
    int tag = 0;
    std::vector<std::wstring> nodes;
    int done = 0;
};

// Reduces the array to its tags, so order after removals can be compared in one line.
std::vector<int> Tags(const SOUI::SArray<Task>& tasks) {
    std::vector<int> tags;
    for (const Task& t : tasks) {
        tags.push_back(t.tag);
    }
    return tags;
}

class SArrayTest : public testing::Test {
protected:
    void SetUp() override {
        for (int tag = 1; tag <= 6; ++tag) {
            Task t;
            t.tag = tag;
            t.nodes.assign(static_cast<size_t>(tag), L"node");
            EXPECT_EQ(tasks_.Add(t), static_cast<size_t>(tag - 1));
        }
    }

    SOUI::SArray<Task> tasks_;
};

TEST_F(SArrayTest, AddCopiesAndKeepsContentsAcrossGrowth) {
    Task local;
    local.tag = 7;
    local.nodes = {L"a", L"b"};
    const size_t index = tasks_.Add(local);
    local.nodes.clear();  // the array holds its own copy
    local.tag = 0;
    for (int i = 0; i < 100; ++i) {  // force reallocation
        tasks_.Add(Task{});
    }
    // Six from the fixture, one tagged copy and 100 empties: 107.
    ASSERT_EQ(tasks_.GetCount(), 107u);
    EXPECT_EQ(tasks_[index].tag, 7);
    EXPECT_EQ(tasks_.GetAt(index).nodes, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(tasks_[5].nodes.size(), 6u);
}

TEST_F(SArrayTest, RemoveAtAndRemoveAll) {
    tasks_.RemoveAt(1);
    EXPECT_EQ(Tags(tasks_), (std::vector<int>{1, 3, 4, 5, 6}));
    // From index 3 of five elements, a count of 10 removes only the last two, tags 5 and 6.
    tasks_.RemoveAt(3, 10);  // clipped at the end
    EXPECT_EQ(Tags(tasks_), (std::vector<int>{1, 3, 4}));
    // Keep only the two newest, as the task-list trim does.
    tasks_.RemoveAt(0, tasks_.GetCount() - 2);
    EXPECT_EQ(Tags(tasks_), (std::vector<int>{3, 4}));
    tasks_.RemoveAll();
    EXPECT_EQ(tasks_.GetCount(), 0u);
    EXPECT_TRUE(tasks_.IsEmpty());
}

TEST_F(SArrayTest, IndexOutsideThrows) {
    EXPECT_THROW(tasks_.GetAt(6), std::out_of_range);
    EXPECT_THROW(tasks_[100], std::out_of_range);
    EXPECT_THROW(tasks_.RemoveAt(6), std::out_of_range);
    // Failed accesses and the failed removal leave all six elements in place.
    EXPECT_EQ(tasks_.GetCount(), 6u);
}

TEST(SArray, ElementsCanBeChangedInPlace) {
    SOUI::SArray<SOUI::SStringW> names;
    names.Add(L"A");
    names.Add(L"B");
    names[0] += L"1";
    for (SOUI::SStringW& n : names) {
        n.MakeLower();
    }
    EXPECT_EQ(names.GetAt(0), L"a1");
    EXPECT_EQ(names.GetAt(1), L"b");
}

}  // namespace
