/*
 * Gives the hosts file path: the configured one, or /etc/hosts when that setting is empty.
 */
#include "platform/config.h"
#include "platform/src/net/hosts_file.h"

namespace plat::net::detail {

std::string SystemHostsFile() {
    const std::string configured = Config().hostsFile;
    return configured.empty() ? std::string("/etc/hosts") : configured;
}

}  // namespace plat::net::detail
