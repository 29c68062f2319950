// The names a lookup asks for one host name, in turn, given the system's search domains: a
// name with a dot is asked as it stands first and with each search domain only after it (as
// Windows does, whatever the resolver's ndots); a name without one with each search domain,
// then as it stands; a name that ends in a dot only as it stands.
#pragma once

#include <string>
#include <vector>

namespace plat::net::detail {

std::vector<std::string> NameForms(const std::string& name,
                                   const std::vector<std::string>& domains);

}  // namespace plat::net::detail
