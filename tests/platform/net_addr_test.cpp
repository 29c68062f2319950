#include "platform/net_addr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(NetAddr, DottedTextRoundTripsInNetworkOrder) {
    uint32_t address = 0;
    ASSERT_EQ(plat::net::InetPton4("192.168.1.20", &address), 1);
    const uint8_t expected[4] = {192, 168, 1, 20};  // the first part first in memory
    EXPECT_EQ(std::memcmp(&address, expected, 4), 0);
    EXPECT_EQ(plat::net::InetNtop4(address), "192.168.1.20");
    ASSERT_EQ(plat::net::InetPton4("255.255.255.255", &address), 1);
    EXPECT_EQ(address, plat::net::kInaddrNone);

    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ",
                            "0x7f.0.0.1", "localhost"}) {
        SCOPED_TRACE(bad);
        uint32_t untouched = 7;
        EXPECT_EQ(plat::net::InetPton4(bad, &untouched), 0);
        EXPECT_EQ(untouched, 7u);
    }
}

}  // namespace
