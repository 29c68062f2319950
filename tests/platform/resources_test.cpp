// The resource table: lookups by type and id, and the test replacements.
#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"

namespace {

// The block holds a zero byte and a CR LF pair, so the byte comparison below shows the size comes
// from the registered length and the bytes come back unchanged, not cut at the zero or altered as
// a text line.
const plat::BYTE kBlock[] = {'a', 0, 'b', '\r', '\n'};

class Resources : public ::testing::Test {
protected:
    // Every test starts with type "TstRes" id 7 registered, and TearDown calls RestoreAllForTest
    // so replacements and removals made in one test do not carry into the next.
    void SetUp() override { plat::res::Register("TstRes", 7, kBlock, sizeof kBlock); }
    void TearDown() override { plat::res::RestoreAllForTest(); }
};

TEST_F(Resources, FoundByTypeInAnyCaseWithTheExactBytes) {
    for (const char* type : {"TSTRES", "tstres", "TstRes"}) {
        const plat::res::Resource r = plat::res::Find(type, 7, plat::res::kLangZhCn);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kBlock), sizeof kBlock), r.bytes());
        EXPECT_EQ(kBlock, r.data());  // the registered bytes themselves, not a copy
    }
    EXPECT_TRUE(plat::res::Find(std::wstring(L"tStReS"), 7));
    EXPECT_EQ(sizeof kBlock, plat::res::Find("tstres", 7, 1033).size());  // language ignored
}

TEST_F(Resources, UnknownTypeOrIdIsNotFound) {
    EXPECT_FALSE(plat::res::Find("TstRes", 8));
    EXPECT_FALSE(plat::res::Find("Other", 7));
    // An accented letter is not a case variant of the plain one, so this type matches nothing.
    EXPECT_FALSE(plat::res::Find(std::wstring(L"T\u00e9st"), 7));
    EXPECT_EQ(0u, plat::res::Find("Other", 7).size());
}

TEST_F(Resources, TestReplacementAndRemovalHoldUntilRestored) {
    plat::res::OverrideForTest("TSTRES", 7, std::string("corrupt"));
    plat::res::Resource replaced = plat::res::Find("tstres", 7);
    ASSERT_TRUE(replaced);
    EXPECT_EQ("corrupt", replaced.bytes());

    plat::res::OverrideForTest("tstres", 7, std::nullopt);
    EXPECT_FALSE(plat::res::Find("TstRes", 7));
    EXPECT_EQ("corrupt", replaced.bytes());  // a resource in hand keeps its bytes

    plat::res::OverrideForTest("TstRes", 99, std::string());  // an empty resource exists
    const plat::res::Resource empty = plat::res::Find("TstRes", 99);
    EXPECT_TRUE(empty);
    EXPECT_EQ(0u, empty.size());

    // RestoreForTest undoes only the named type and id: id 7 gets its registered block back while
    // the id 99 replacement stays until RestoreAllForTest clears it.
    plat::res::RestoreForTest("TstRes", 7);
    EXPECT_EQ(sizeof kBlock, plat::res::Find("TstRes", 7).size());
    EXPECT_TRUE(plat::res::Find("TstRes", 99));
    plat::res::RestoreAllForTest();
    EXPECT_FALSE(plat::res::Find("TstRes", 99));
}

}  // namespace
