// The record that goes with connection events 2, 3 and 22, built on the sender's stack for
// each view call (valid for the call only). The node's two texts are the node's own, not
// copies: a node's name may be megabytes long.
#pragma once

#include "kit/sstring.h"

struct ProxyStatusInfo {
    const SOUI::SStringW& strName;     // the node's server name
    const SOUI::SStringW& strLatency;  // the node's latency text
    SOUI::SStringW strModeName;        // "模式1" to "模式3"
};
