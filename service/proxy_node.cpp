#include "service/proxy_node.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "common/scrambler_keys.h"
#include "service/json_reply.h"
#include "service/reply_values.h"

namespace {

enum class Kind { kText, kInt, kScrambled, kHost };

// Where each key of a "servers" element goes.
struct KeyRule {
    const char* name;
    size_t length;
    Kind kind;
    SOUI::SStringW ProxyNode::*text = nullptr;
    int ProxyNode::*number = nullptr;
    SOUI::SStringW ProxyNode::*copy = nullptr;  // second field of the same value
    std::string ProxyNodeHosts::*host = nullptr;
    bool ProxyNodeHosts::*hasHost = nullptr;
};

template <size_t N>
constexpr KeyRule Text(const char (&name)[N], SOUI::SStringW ProxyNode::*field) {
    return KeyRule{name, N - 1, Kind::kText, field};
}
template <size_t N>
constexpr KeyRule Int(const char (&name)[N], int ProxyNode::*field) {
    return KeyRule{name, N - 1, Kind::kInt, nullptr, field};
}
template <size_t N>
constexpr KeyRule Scrambled(const char (&name)[N], SOUI::SStringW ProxyNode::*field,
                            SOUI::SStringW ProxyNode::*copy = nullptr) {
    return KeyRule{name, N - 1, Kind::kScrambled, field, nullptr, copy};
}
template <size_t N>
constexpr KeyRule Host(const char (&name)[N], std::string ProxyNodeHosts::*host,
                       bool ProxyNodeHosts::*has) {
    return KeyRule{name, N - 1, Kind::kHost, nullptr, nullptr, nullptr, host, has};
}

// In the order of the record's fields.
const KeyRule kRules[] = {
    Text("id", &ProxyNode::id),
    Text("area_id", &ProxyNode::area_id),
    Text("server_name", &ProxyNode::server_name),
    Int("online", &ProxyNode::online),
    Host("server_ip", &ProxyNodeHosts::serverHost, &ProxyNodeHosts::hasServerIp),
    Host("ping_ip", &ProxyNodeHosts::pingHost, &ProxyNodeHosts::hasPingIp),
    Text("server_memo", &ProxyNode::server_memo),
    Int("is_run", &ProxyNode::is_run),
    Int("level", &ProxyNode::level),
    Int("max_online", &ProxyNode::max_online),
    Scrambled("device_type", &ProxyNode::device_type),
    Scrambled("vp", &ProxyNode::vp, &ProxyNode::vp_copy),
    Scrambled("vn", &ProxyNode::vn, &ProxyNode::vn_copy),
    Text("server_type", &ProxyNode::server_type),
    Scrambled("support", &ProxyNode::support),
    Scrambled("l2tp_key", &ProxyNode::l2tp_key),
    Text("server_user", &ProxyNode::server_user),
    Text("is_recommend", &ProxyNode::is_recommend),
};

bool Names(const KeyRule& rule, const char* name, size_t length) {
    return rule.length == length && std::memcmp(rule.name, name, length) == 0;
}

using SortedRules = std::array<const KeyRule*, std::size(kRules)>;

// The rules in the order of their names, as an object's members are walked.
const SortedRules& RulesByName() {
    static const SortedRules sorted = [] {
        SortedRules rules{};
        for (size_t i = 0; i < rules.size(); ++i)
            rules[i] = &kRules[i];
        std::sort(rules.begin(), rules.end(), [](const KeyRule* a, const KeyRule* b) {
            return std::string_view(a->name, a->length) < std::string_view(b->name, b->length);
        });
        return rules;
    }();
    return sorted;
}

// The rule of a name; null for none. Each lookup tries the rule after the last one found
// (*next) first, so a walk over a whole element mostly compares each name once.
const KeyRule* FindRule(std::string_view name, size_t* next) {
    const SortedRules& sorted = RulesByName();
    const size_t count = sorted.size();
    for (size_t tried = 0; tried < count; ++tried) {
        const size_t at = (*next + tried) % count;
        if (Names(*sorted[at], name.data(), name.size())) {
            *next = at + 1;
            return sorted[at];
        }
    }
    return nullptr;
}

std::string HostBytes(const Json::Value& value, const std::string& key) {
    std::string host = ReplyScrambledBytes(value, key);
    const size_t end = host.find('\0');
    if (end != std::string::npos)
        host.resize(end);
    return host;
}

}  // namespace

ProxyNodeHosts FillProxyNode(const Json::Value& server, ProxyNode& node) {
    if (!server.isObject())
        return ProxyNodeHosts();
    return FillProxyNode(server, node, FieldKey());
}

ProxyNodeHosts FillProxyNode(const Json::Value& server, ProxyNode& node, const std::string& key) {
    if (!server.isObject())
        return ProxyNodeHosts();
    ProxyNodeFill fill(node, key);
    // One walk over the members (absent and null keys leave their fields alone).
    const auto end = server.end();
    for (auto it = server.begin(); it != end; ++it) {
        const char* nameEnd = nullptr;
        const char* name = it.memberName(&nameEnd);
        if (name)
            fill.Member(std::string_view(name, static_cast<size_t>(nameEnd - name)), *it);
    }
    return fill.Finish();
}

ProxyNodeFill::ProxyNodeFill(ProxyNode& node, const std::string& key) : m_node(node), m_key(key) {}

bool ProxyNodeFill::Member(std::string_view name, const Json::Value& value) {
    const KeyRule* rule = FindRule(name, &m_nextRule);
    if (!rule)
        return true;
    const auto bit = 1u << (rule - kRules);
    const bool first = (m_seen & bit) == 0;
    m_seen |= bit;
    if (value.isNull())
        return first;
    switch (rule->kind) {
        case Kind::kText:
            m_node.*(rule->text) = ReplyTextW(value);
            m_hasServerUser = m_hasServerUser || rule->text == &ProxyNode::server_user;
            break;
        case Kind::kInt:
            m_node.*(rule->number) = ReplyTextToInt(value);
            break;
        case Kind::kScrambled:
            m_node.*(rule->text) = ReplyScrambledText(value, m_key);
            if (rule->copy)
                m_node.*(rule->copy) = m_node.*(rule->text);
            break;
        case Kind::kHost:
            m_hosts.*(rule->hasHost) = true;
            m_hosts.*(rule->host) = HostBytes(value, m_key);
            break;
    }
    return first;
}

bool ProxyNodeFill::IsKey(std::string_view name) {
    size_t next = 0;
    return FindRule(name, &next) != nullptr;
}

ProxyNodeHosts ProxyNodeFill::Finish() {
    if (m_hasServerUser) {
        for (int k = 0; k < 3; ++k) {
            const wchar_t digit[2] = {static_cast<wchar_t>(L'1' + k), L'\0'};
            if (m_node.server_user.Find(digit) >= 0)
                m_node.mode_supported[k] = 1;
        }
    }
    return std::move(m_hosts);
}

void SetNodeServerIp(ProxyNode& node, std::wstring ip) {
    node.server_ip = ip;
    node.server_ip_copy = std::move(ip);
}

void SetNodePingIp(ProxyNode& node, std::wstring ip) {
    node.ping_ip = ip;
    node.ping_ip_copy = std::move(ip);
}
