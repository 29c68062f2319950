/*
 * Fills a ProxyNode from one JSON "servers" element using a table of key rules. Each rule names a
 * key, says how its value is read (plain text, integer, unscrambled text or unscrambled host
 * bytes) and gives the member pointers it writes. KeyOf maps a member name to its rule number
 * through buckets, built at compile time, indexed by name length. FillProxyNode walks the object's
 * members once and passes each known one to a ProxyNodeFill, whose Set dispatches on the rule's
 * kind. Set serves JSON values, raw string bytes and plain integers alike through three reader
 * classes, and Finish, called last, derives the mode flags and hands back the host texts.
 */
#include "service/proxy_node.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "common/scrambler_keys.h"
#include "service/json_reply.h"
#include "service/reply_values.h"

namespace {

// Only kHost writes into ProxyNodeHosts; the other kinds write into the node.
enum class Kind { kText, kInt, kScrambled, kHost };

// Where each key of a "servers" element goes.
struct KeyRule {
    const char* name;
    size_t length;
    Kind kind;
    // Member pointers a rule's kind does not use stay null, and Set reads only the ones its kind
    // needs.
    SOUI::SStringW ProxyNode::*text = nullptr;
    int ProxyNode::*number = nullptr;
    SOUI::SStringW ProxyNode::*copy = nullptr;  // second field of the same value
    std::string ProxyNodeHosts::*host = nullptr;
    bool ProxyNodeHosts::*hasHost = nullptr;
};

// N - 1 drops the terminating zero, so Text("vp", ...) gets length 2 without a strlen at run time.
template <size_t N>
constexpr KeyRule Text(const char (&name)[N], SOUI::SStringW ProxyNode::*field) {
    return KeyRule{name, N - 1, Kind::kText, field};
}
template <size_t N>
constexpr KeyRule Int(const char (&name)[N], int ProxyNode::*field) {
    return KeyRule{name, N - 1, Kind::kInt, nullptr, field};
}
// When a copy field is given, it receives the same unscrambled text after the main field is set.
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

// In the order of the record's fields; a rule's number is its key's.
constexpr KeyRule kRules[] = {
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
// Adding a key without changing kKeys, or the reverse, fails to compile. Rule numbers run 0 to 17;
// for example "vp" is 11 and "server_user" is 16.
static_assert(std::size(kRules) == ProxyNodeFill::kKeys);

// Gives 12, the length of "is_recommend". That sizes the bucket array so a name's length indexes
// it directly.
constexpr size_t LongestName() {
    size_t longest = 0;
    for (const KeyRule& rule : kRules)
        longest = rule.length > longest ? rule.length : longest;
    return longest;
}

// The keys of each name length: a name is compared with the few keys of its length only.
class KeysByLength {
public:
    // Bucket k lists, in table order, the rules whose names have k characters; bucket 2 holds 0
    // ("id"), 11 ("vp") and 12 ("vn"). Each bucket has room for all kKeys rules.
    constexpr KeysByLength() {
        for (int key = 0; key < ProxyNodeFill::kKeys; ++key) {
            Bucket& bucket = m_buckets[kRules[key].length];
            bucket.keys[bucket.count++] = key;
        }
    }

    int Find(std::string_view name) const {
        // A name longer than every key cannot match and would index past the array. For an empty
        // name, bucket 0 holds no keys, so name[0] is never read.
        if (name.size() >= m_buckets.size())
            return ProxyNodeFill::kNoKey;
        const Bucket& bucket = m_buckets[name.size()];
        for (int i = 0; i < bucket.count; ++i) {
            const KeyRule& rule = kRules[bucket.keys[i]];
            // The first-character test skips memcmp for most mismatches. Tracing "vn": "id" fails
            // on 'i', "vp" fails memcmp, and "vn" matches, giving 12.
            if (rule.name[0] == name[0] && std::memcmp(rule.name, name.data(), name.size()) == 0)
                return bucket.keys[i];
        }
        return ProxyNodeFill::kNoKey;
    }

private:
    struct Bucket {
        int count = 0;
        int keys[ProxyNodeFill::kKeys] = {};
    };
    std::array<Bucket, LongestName() + 1> m_buckets{};
};

constexpr KeysByLength kKeysByLength;

// An unscrambled host up to its first zero byte.
std::string UpToZero(std::string host) {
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
        // The end pointer gives the name's exact length, so a name holding a zero byte is compared
        // whole rather than cut short. A null name is skipped.
        const char* name = it.memberName(&nameEnd);
        if (!name)
            continue;
        const int rule =
            ProxyNodeFill::KeyOf(std::string_view(name, static_cast<size_t>(nameEnd - name)));
        if (rule != ProxyNodeFill::kNoKey)
            fill.Member(rule, *it);
    }
    return fill.Finish();
}

// Node and key are held by reference, so both must outlive the fill up to Finish.
ProxyNodeFill::ProxyNodeFill(ProxyNode& node, const std::string& key) : m_node(node), m_key(key) {}

int ProxyNodeFill::KeyOf(std::string_view name) {
    return kKeysByLength.Find(name);
}

namespace {

// The value of a member, read the way its rule's kind asks: from the JSON library's value,
// from a string's decoded bytes, or from an integer.
class JsonRead {
public:
    // All three readers offer Text, Int, Scrambled and ScrambledBytes, so Set takes any of them as
    // its template argument.
    JsonRead(const Json::Value& value, const std::string& key) : m_value(value), m_key(key) {}
    SOUI::SStringW Text() const { return ReplyTextW(m_value); }
    int Int() const { return ReplyTextToInt(m_value); }
    SOUI::SStringW Scrambled() const { return ReplyScrambledText(m_value, m_key); }
    std::string ScrambledBytes() const { return ReplyScrambledBytes(m_value, m_key); }

private:
    const Json::Value& m_value;
    const std::string& m_key;
};

class StringRead {
public:
    StringRead(std::string_view bytes, const std::string& key) : m_bytes(bytes), m_key(key) {}
    SOUI::SStringW Text() const { return ReplyStringTextW(m_bytes); }
    int Int() const { return ReplyStringToInt(m_bytes); }
    SOUI::SStringW Scrambled() const { return ReplyScrambledStringText(m_bytes, m_key); }
    std::string ScrambledBytes() const { return ReplyScrambledStringBytes(m_bytes, m_key); }

private:
    std::string_view m_bytes;
    const std::string& m_key;
};

class IntRead {
public:
    IntRead(int number, const std::string& key) : m_number(number), m_key(key) {}
    SOUI::SStringW Text() const { return ReplyIntTextW(m_number); }
    int Int() const { return m_number; }  // ReplyTextToInt of an integer value
    // The integer is wrapped in a Json::Value so the scrambled reads give what Member gives for
    // the same integer value.
    SOUI::SStringW Scrambled() const { return ReplyScrambledText(Json::Value(m_number), m_key); }
    std::string ScrambledBytes() const { return ReplyScrambledBytes(Json::Value(m_number), m_key); }

private:
    int m_number;
    const std::string& m_key;
};

}  // namespace

template <class Read>
void ProxyNodeFill::Set(int key, const Read& read) {
    const KeyRule& rule = kRules[key];
    switch (rule.kind) {
        case Kind::kText:
            m_node.*(rule.text) = read.Text();
            // Only the server_user rule's pointer matches, so Finish reads server_user only when
            // the element set it.
            m_hasServerUser = m_hasServerUser || rule.text == &ProxyNode::server_user;
            break;
        case Kind::kInt:
            m_node.*(rule.number) = read.Int();
            break;
        case Kind::kScrambled:
            m_node.*(rule.text) = read.Scrambled();
            if (rule.copy)
                m_node.*(rule.copy) = m_node.*(rule.text);
            break;
        case Kind::kHost:
            // The flag is set even when the unscrambled bytes are empty, which lets the caller
            // tell a present empty value from an absent key.
            m_hosts.*(rule.hasHost) = true;
            m_hosts.*(rule.host) = UpToZero(read.ScrambledBytes());
            break;
    }
}

void ProxyNodeFill::Member(int key, const Json::Value& value) {
    // A null value counts as absent. MemberString and MemberInt have no such case.
    if (!value.isNull())
        Set(key, JsonRead(value, m_key));
}

void ProxyNodeFill::MemberString(int key, std::string_view bytes) {
    Set(key, StringRead(bytes, m_key));
}

void ProxyNodeFill::MemberInt(int key, int number) {
    Set(key, IntRead(number, m_key));
}

ProxyNodeHosts ProxyNodeFill::Finish() {
    if (m_hasServerUser) {
        // The digits '1', '2' and '3' anywhere in server_user set flags 0, 1 and 2, so "13" sets
        // flags 0 and 2. Flags are only raised, never cleared.
        for (int k = 0; k < 3; ++k) {
            const wchar_t digit[2] = {static_cast<wchar_t>(L'1' + k), L'\0'};
            if (m_node.server_user.Find(digit) >= 0)
                m_node.mode_supported[k] = 1;
        }
    }
    // The hosts are moved out, so Finish ends the fill.
    return std::move(m_hosts);
}

// The field gets a copy first; then the text is moved into the copy, so the two are equal.
void SetNodeServerIp(ProxyNode& node, std::wstring ip) {
    node.server_ip = ip;
    node.server_ip_copy = std::move(ip);
}

void SetNodePingIp(ProxyNode& node, std::wstring ip) {
    node.ping_ip = ip;
    node.ping_ip_copy = std::move(ip);
}
