// Who a named pipe lets in, as its security descriptor says (Windows), read without the kit's
// headers, whose names clash with Windows' own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdl_test {

struct PipeSecurity {
    bool opened = false;  // a client could open the pipe
    // The DACL's entries: "allow <SID>" or "other <ACE type>".
    std::vector<std::string> entries;
    std::string labelSid;      // the mandatory label's SID; empty without one
    uint32_t labelPolicy = 0;  // its policy (no write up 1, no read up 2, no execute up 4)
};

// Opens the pipe as a client (waiting up to 5 s for a free instance) and reads its DACL and
// mandatory label.
PipeSecurity ReadPipeSecurity(const std::string& pipe);

// The SID of the user running this process.
std::string CurrentUserSid();

}  // namespace sdl_test
