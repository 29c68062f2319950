// The scrambler keys, one per purpose, from the deployment settings (service.ini [KEY]).
// Each role uses its own key everywhere, since the service and stored data expect it.
#pragma once

#include <string>

// Request values, reply fields and the scrambled password of the user state.
std::string FieldKey();
// Section names, key names and values of the scrambled entries of user.ini.
std::string StoreKey();
// The "param=" value of the log-in.
std::string LoginKey();
// The route file of the route table.
std::string RouteKey();
// The latency report (salted).
std::string LogKey();
// The scrambled key-value file (raw XOR).
std::string FileKey();
