// The desktop's secret service (the freedesktop Secret Service, through libsecret), which keeps
// the user's data-protection key in the user's keyring. libsecret is opened on first use, so a
// start that never seals or opens data does not load it; it is used only where a session bus
// is named in the environment (DBUS_SESSION_BUS_ADDRESS) and Config().secretService is set.
#pragma once

#include <string>

namespace plat::protect {

enum class SecretLookup { kFound, kNone, kFailed };

// The text kept under the program's key item.
SecretLookup LookupKeySecret(std::string* secret);
// Stores `secret` as the program's key item (replacing one there); true when the service
// took it.
bool StoreKeySecret(const std::string& secret);

}  // namespace plat::protect
