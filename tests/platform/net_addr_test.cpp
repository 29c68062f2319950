/*
 * Checks the IPv4 text conversions in plat::net against the C library. InetPton4 must store the
 * four parts in network order and return 1, or return 0 and leave its output alone on malformed
 * text. InetNtop4 must match inet_ntop for every byte value in each of the four places.
 */
#include "platform/net_addr.h"

#include <arpa/inet.h>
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
    // All-ones text is a valid address here: it parses with result 1 and happens to equal
    // kInaddrNone.
    EXPECT_EQ(address, plat::net::kInaddrNone);

    // Too few or too many parts, a part over 255, letters, a trailing space, hex and a host name
    // all fail, and the output keeps its 7.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ",
                            "0x7f.0.0.1", "localhost"}) {
        SCOPED_TRACE(bad);
        uint32_t untouched = 7;
        EXPECT_EQ(plat::net::InetPton4(bad, &untouched), 0);
        EXPECT_EQ(untouched, 7u);
    }
}

// Every byte value in every place is written as the C library writes it.
TEST(NetAddr, DottedTextOfEveryByteValue) {
    for (int place = 0; place < 4; ++place) {
        for (int value = 0; value < 256; ++value) {
            // Only the chosen place varies; the other bytes stay fixed at values with one, two and
            // three digits, plus zero.
            uint8_t bytes[4] = {1, 20, 255, 0};
            bytes[place] = static_cast<uint8_t>(value);
            uint32_t address = 0;
            std::memcpy(&address, bytes, sizeof address);
            in_addr in{};
            in.s_addr = address;
            char expected[INET_ADDRSTRLEN] = {};
            ASSERT_NE(::inet_ntop(AF_INET, &in, expected, sizeof expected), nullptr);
            ASSERT_EQ(plat::net::InetNtop4(address), expected) << place << " " << value;
        }
    }
}

}  // namespace
