// IPv4 address text (the Winsock InetPton / InetNtop role for AF_INET). An address value is
// the 32-bit number as an in_addr holds it: network byte order in memory.
#pragma once

#include <cstdint>
#include <string>

namespace plat::net {

// INADDR_NONE: what inet_addr gives for text that is no address.
constexpr uint32_t kInaddrNone = 0xFFFFFFFFu;

// 1 with the address in *address when `text` is a dotted IPv4 address (four decimal parts),
// else 0 and *address untouched.
int InetPton4(const std::string& text, uint32_t* address);
// The dotted text of an address.
std::string InetNtop4(uint32_t address);

}  // namespace plat::net
