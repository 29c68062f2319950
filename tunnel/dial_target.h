// What the connection manager needs of a server node to dial it; the controller fills it
// from the node record.
#pragma once

#include <string>

#include "kit/sstring.h"

struct DialTarget {
    std::wstring server_ip;             // address text that is dialled
    SOUI::SStringW server_type;         // "1": dial with the node's own vn_copy / vp_copy
    SOUI::SStringW vn_copy;             // the node's dial user name
    SOUI::SStringW vp_copy;             // the node's dial password
    SOUI::SStringW l2tp_key;            // the node's pre-shared key; empty: the built-in one
    int mode_supported[3] = {0, 0, 0};  // element k non-zero: mode k may be dialled
};
