// One server node of the service's node list, with the results of the latency test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/sstring.h"

namespace Json {
class Value;
}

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
    // The server's host name when its lookup for the list gave no address (narrow, as the
    // reply's field was); looked up again before a connect. Empty otherwise.
    std::string server_host;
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

// The address texts of one "servers" element, unscrambled (bytes in the ANSI code page); the
// parser resolves them.
struct ProxyNodeHosts {
    bool hasServerIp = false;  // "server_ip" present (not null)
    std::string serverHost;
    bool hasPingIp = false;  // "ping_ip" present (not null)
    std::string pingHost;
};

// Fills a node from one element (an object) of the reply's "servers", in the order of the
// record's fields: keys that are absent or null keep the field's value; texts are read with
// JsonValueToWString; integers from the start of their text (0 without digits); the scrambled
// keys (server_ip, ping_ip, device_type, vp, vn, support, l2tp_key) are unscrambled with the
// field key, a malformed value giving ""; vn and vp go into their copies too; each digit 1, 2, 3
// in "server_user" sets mode flag 0, 1, 2. The four address fields, seq, loss and latency_text
// are not written: the addresses are returned for the parser to resolve.
ProxyNodeHosts FillProxyNode(const Json::Value& server, ProxyNode& node);
// The same with the field key given (read once for a whole list).
ProxyNodeHosts FillProxyNode(const Json::Value& server, ProxyNode& node,
                             const std::string& fieldKey);

// FillProxyNode member by member, for a reader that walks an element itself: Member takes
// each record key's value (a null value leaves the field alone), Finish sets the mode flags and
// gives the address texts. The keys' fields are apart, so the order of the keys is free.
class ProxyNodeFill {
public:
    // The record keys, numbered 0 to kKeys - 1.
    static constexpr int kKeys = 18;
    static constexpr int kNoKey = -1;

    ProxyNodeFill(ProxyNode& node, const std::string& fieldKey);
    ProxyNodeFill(const ProxyNodeFill&) = delete;
    ProxyNodeFill& operator=(const ProxyNodeFill&) = delete;

    // The number of a record key; kNoKey for any other name (such members are passed over).
    static int KeyOf(std::string_view name);
    void Member(int key, const Json::Value& value);
    // What Member gives for a string value of these bytes (decoded, as getString gives them).
    void MemberString(int key, std::string_view bytes);
    // What Member gives for an integer value (one that isInt).
    void MemberInt(int key, int number);
    ProxyNodeHosts Finish();

private:
    // Sets the key's field from a member read the way the key's rule asks.
    template <class Read>
    void Set(int key, const Read& read);

    ProxyNode& m_node;
    const std::string& m_key;
    ProxyNodeHosts m_hosts;
    bool m_hasServerUser = false;
};

// An address text into its field and the field's copy.
void SetNodeServerIp(ProxyNode& node, std::wstring ip);
void SetNodePingIp(ProxyNode& node, std::wstring ip);
