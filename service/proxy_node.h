// One server node of the service's node list, with the results of the latency test.
#pragma once

#include <string>

#include "kit/sstring.h"

struct ProxyNode {
    int seq = 0;  // node-list sequence number of the reply that built it
    SOUI::SStringW id;
    SOUI::SStringW area_id;
    SOUI::SStringW server_name;
    int online = 0;
    std::wstring server_ip;  // dotted IPv4 text; dial and ICMP target
    std::wstring server_ip_copy;
    std::wstring ping_ip;  // dotted IPv4 text of the UDP probe; empty when none
    std::wstring ping_ip_copy;
    SOUI::SStringW server_memo;
    int is_run = 0;
    int level = 0;
    int max_online = 0;
    SOUI::SStringW device_type;
    SOUI::SStringW vp;
    SOUI::SStringW vn;
    SOUI::SStringW server_type;  // "1": dial with the node's own vn_copy / vp_copy
    SOUI::SStringW support;
    SOUI::SStringW l2tp_key;  // empty: the built-in pre-shared key
    SOUI::SStringW server_user;
    int mode_supported[3] = {0, 0, 0};  // 0 IKEv2, 1 L2TP/IPsec, 2 PPTP
    SOUI::SStringW loss;
    int quality = 0;
    SOUI::SStringW latency_text;
    int latency = 0;
    int score = 0;
    SOUI::SStringW latency_offset;
    SOUI::SStringW vn_copy;
    SOUI::SStringW vp_copy;
    SOUI::SStringW is_recommend;
};
