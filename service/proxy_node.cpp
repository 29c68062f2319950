#include "service/proxy_node.h"

#include "common/scrambler_keys.h"
#include "service/json_reply.h"
#include "service/reply_values.h"

namespace {

// Reads the keys of one element into the node's fields; absent or null keys are skipped.
class NodeReader {
public:
    NodeReader(const Json::Value& server, std::string key)
        : m_server(server), m_key(std::move(key)) {}

    const Json::Value* Find(const char* name) const {
        const Json::Value& value = JsonMember(m_server, name);
        return value.isNull() ? nullptr : &value;
    }

    void Text(const char* name, SOUI::SStringW& field) const {
        if (const Json::Value* v = Find(name))
            field = ReplyText(*v);
    }

    void Int(const char* name, int& field) const {
        if (const Json::Value* v = Find(name))
            field = ReplyTextToInt(*v);
    }

    void Scrambled(const char* name, SOUI::SStringW& field, SOUI::SStringW* copy = nullptr) const {
        if (const Json::Value* v = Find(name)) {
            field = ReplyScrambledText(*v, m_key);
            if (copy)
                *copy = field;
        }
    }

    bool Host(const char* name, std::string& host) const {
        const Json::Value* v = Find(name);
        if (!v)
            return false;
        host = ReplyScrambledBytes(*v, m_key);
        const size_t end = host.find('\0');
        if (end != std::string::npos)
            host.resize(end);
        return true;
    }

private:
    const Json::Value& m_server;
    std::string m_key;
};

}  // namespace

ProxyNodeHosts FillProxyNode(const Json::Value& server, ProxyNode& node) {
    const NodeReader r(server, FieldKey());
    ProxyNodeHosts hosts;
    r.Text("id", node.id);
    r.Text("area_id", node.area_id);
    r.Text("server_name", node.server_name);
    r.Int("online", node.online);
    hosts.hasServerIp = r.Host("server_ip", hosts.serverHost);
    hosts.hasPingIp = r.Host("ping_ip", hosts.pingHost);
    r.Text("server_memo", node.server_memo);
    r.Int("is_run", node.is_run);
    r.Int("level", node.level);
    r.Int("max_online", node.max_online);
    r.Scrambled("device_type", node.device_type);
    r.Scrambled("vp", node.vp, &node.vp_copy);
    r.Scrambled("vn", node.vn, &node.vn_copy);
    r.Text("server_type", node.server_type);
    r.Scrambled("support", node.support);
    r.Scrambled("l2tp_key", node.l2tp_key);
    if (r.Find("server_user")) {
        r.Text("server_user", node.server_user);
        for (int k = 0; k < 3; ++k) {
            const wchar_t digit[2] = {static_cast<wchar_t>(L'1' + k), L'\0'};
            if (node.server_user.Find(digit) >= 0)
                node.mode_supported[k] = 1;
        }
    }
    r.Text("is_recommend", node.is_recommend);
    return hosts;
}

void SetNodeServerIp(ProxyNode& node, const std::wstring& ip) {
    node.server_ip = ip;
    node.server_ip_copy = ip;
}

void SetNodePingIp(ProxyNode& node, const std::wstring& ip) {
    node.ping_ip = ip;
    node.ping_ip_copy = ip;
}
