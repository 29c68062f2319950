#include "platform/net_addr.h"

#include <arpa/inet.h>

namespace plat::net {

int InetPton4(const std::string& text, uint32_t* address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return 0;
    *address = parsed.s_addr;
    return 1;
}

std::string InetNtop4(uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &value, text, sizeof(text)) ? std::string(text) : std::string();
}

}  // namespace plat::net
