#include "platform/net_addr.h"

#include <arpa/inet.h>

#include <cstring>

namespace plat::net {

int InetPton4(const std::string& text, uint32_t* address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return 0;
    *address = parsed.s_addr;
    return 1;
}

std::string InetNtop4(uint32_t address) {
    // Formatted here: the C library's formatting goes through its printf machinery.
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);  // network order: the first byte first
    char text[INET_ADDRSTRLEN];
    char* at = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *at++ = '.';
        const unsigned value = bytes[i];
        if (value >= 100)
            *at++ = static_cast<char>('0' + value / 100);
        if (value >= 10)
            *at++ = static_cast<char>('0' + value / 10 % 10);
        *at++ = static_cast<char>('0' + value % 10);
    }
    return std::string(text, at);
}

}  // namespace plat::net
