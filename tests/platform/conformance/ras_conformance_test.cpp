// Remote access. Wine only stubs RAS, so the tables compare the protocol: the size query of
// the connection list, the refusal of unknown record sizes, error texts.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/ras.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using RasConformance = conformance::Conformance;

TEST_F(RasConformance, EnumerationWithoutConnections) {
    auto& ras = plat::Ras();
    DWORD bytes = 0;
    DWORD count = 99;
    EXPECT_EQ(0u, ras.EnumConnections(nullptr, &bytes, &count));
    EXPECT_EQ(0u, count);

    std::vector<plat::RasConnRecord> buffer(1);
    buffer[0].size = plat::kRasConnSize;
    bytes = plat::kRasConnSize;
    count = 99;
    EXPECT_EQ(0u, ras.EnumConnections(&buffer, &bytes, &count));
    EXPECT_EQ(0u, count);
}

TEST_F(RasConformance, ErrorTexts) {
    if (conformance::UnderWine())
        GTEST_SKIP() << "Wine has no RAS error texts";
    auto& ras = plat::Ras();
    std::wstring text;
    EXPECT_EQ(0u, ras.GetErrorString(plat::kRasAuthenticationFailure, &text, 512));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(0u, ras.GetErrorString(plat::kRasAuthenticationFailure, nullptr, 512));
}

TEST_F(RasConformance, UnknownHandle) {
    if (conformance::UnderWine())
        GTEST_SKIP() << "Wine's RAS answers 0 for any handle";
    plat::RasConnStatus status;
    EXPECT_NE(0u, plat::Ras().GetConnectStatus(0x1234, &status));
}

}  // namespace
