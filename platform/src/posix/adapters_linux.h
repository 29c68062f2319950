// The network adapters of this machine (getifaddrs and sysfs), as the adapter
// list shows them: loopback left out, down adapters kept, sorted by index.
#pragma once

#include <vector>

#include "platform/iphlp.h"

namespace plat {
namespace posix {

std::vector<IpAdapterInfo> ReadAdapters();

}  // namespace posix
}  // namespace plat
