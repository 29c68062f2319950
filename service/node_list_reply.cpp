#include "service/node_list_reply.h"

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "service/json_pull.h"
#include "service/json_reply.h"
#include "service/reply_parsers.h"

namespace {
namespace walk {

using Event = JsonPull::Event;
using Item = JsonPull::Item;
using Scalar = JsonPull::Scalar;

// A string or a member's name as the reader decodes it (JsonPull has checked its escapes):
// without escapes, the bytes between its quotes.
std::string_view Decoded(const Item& item, std::string* buffer) {
    if (!item.escaped)
        return item.text.substr(1, item.text.size() - 2);
    DecodeJsonString(item.text, buffer);
    return *buffer;
}

// The last value of a member the frame reads: a scalar as written, a container as an empty one
// of its kind (what reads these members looks at a container's kind only).
struct Kept {
    bool present = false;
    std::string_view text;
};

bool Keep(JsonPull& pull, const Item& first, Kept* kept) {
    kept->present = true;
    kept->text = first.event == Event::kScalar        ? first.text
                 : first.event == Event::kObjectBegin ? std::string_view("{}")
                                                      : std::string_view("[]");
    return pull.Skip(first);
}

// The members of "data" the frame reads besides the list.
constexpr std::array<std::string_view, 4> kCountNames = {"count", "pages", "page_size",
                                                         "current_page"};

// Walks a reply once: the frame's members are kept as written, the elements of the list go
// into records, everything else is only checked.
class Walk {
public:
    Walk(std::string_view text, const std::string& fieldKey, NodeListReply* out)
        : m_pull(text), m_key(fieldKey), m_out(out) {}

    // False when the reader refuses the text or its root is no object.
    bool Run();
    // The text of the frame: the members it reads, the list emptied.
    std::string Frame() const;
    // Whether the last list held more elements than records were made for.
    bool TooMany() const { return m_tooMany; }

private:
    enum class List { kNone, kObjects, kBroken, kOther };

    bool Data();
    bool Servers();
    bool Element(ProxyNode* node, ProxyNodeHosts* hosts);
    void Fill(ProxyNodeFill& fill, int key, const Item& value);
    void NewData();
    void NewServers();

    JsonPull m_pull;
    const std::string& m_key;
    NodeListReply* m_out;
    std::string m_name;  // a name with escapes, decoded
    std::string m_text;  // a text value, decoded
    // The last value of each record key in an element, and which keys it has.
    std::array<Item, ProxyNodeFill::kKeys> m_values;
    std::uint32_t m_keys = 0;
    static_assert(ProxyNodeFill::kKeys <= 32);

    // A later member of the same name replaces an earlier one, as in the tree.
    Kept m_code;
    Kept m_msg;
    bool m_dataObject = false;
    Kept m_data;  // a "data" that is no object
    std::array<Kept, kCountNames.size()> m_counts;
    List m_list = List::kNone;
    Kept m_servers;  // a "servers" that is no array
    bool m_tooMany = false;
};

bool Walk::Run() {
    if (m_pull.Next().event != Event::kObjectBegin)
        return false;  // refused, or a root that is no object
    for (;;) {
        const Item member = m_pull.Next();
        if (member.event == Event::kObjectEnd)
            return true;  // what follows the root is not read
        if (member.event != Event::kKey)
            return false;
        const std::string_view name = Decoded(member, &m_name);
        const Item value = m_pull.Next();
        bool taken = false;
        if (name == "code") {
            taken = Keep(m_pull, value, &m_code);
        } else if (name == "msg") {
            taken = Keep(m_pull, value, &m_msg);
        } else if (name == "data") {
            NewData();
            m_dataObject = value.event == Event::kObjectBegin;
            taken = m_dataObject ? Data() : Keep(m_pull, value, &m_data);
        } else {
            taken = m_pull.Skip(value);
        }
        if (!taken)
            return false;
    }
}

bool Walk::Data() {
    for (;;) {
        const Item member = m_pull.Next();
        if (member.event == Event::kObjectEnd)
            return true;
        if (member.event != Event::kKey)
            return false;
        const std::string_view name = Decoded(member, &m_name);
        const Item value = m_pull.Next();
        bool taken = false;
        if (name == "servers") {
            NewServers();
            if (value.event == Event::kArrayBegin) {
                m_list = List::kObjects;
                taken = Servers();
            } else {
                m_list = List::kOther;
                taken = Keep(m_pull, value, &m_servers);
            }
        } else {
            size_t count = 0;
            while (count < kCountNames.size() && kCountNames[count] != name)
                ++count;
            taken = count < kCountNames.size() ? Keep(m_pull, value, &m_counts[count])
                                               : m_pull.Skip(value);
        }
        if (!taken)
            return false;
    }
}

bool Walk::Servers() {
    for (;;) {
        const Item element = m_pull.Next();
        if (element.event == Event::kArrayEnd)
            return true;
        if (element.event == Event::kObjectBegin && m_list == List::kObjects) {
            if (m_out->nodes.size() < kMaxNodeListNodes) {
                ProxyNode& node = m_out->nodes.emplace_back();
                ProxyNodeHosts& hosts = m_out->hosts.emplace_back();
                if (!Element(&node, &hosts))
                    return false;
                continue;
            }
            m_tooMany = true;  // checked to its end, but no record is made
        } else if (element.event != Event::kObjectBegin && element.event != Event::kRefused) {
            // Not a list of objects: the frame says so, and no element makes a record.
            m_list = List::kBroken;
            std::vector<ProxyNode>().swap(m_out->nodes);
            std::vector<ProxyNodeHosts>().swap(m_out->hosts);
        }
        if (!m_pull.Skip(element))
            return false;
    }
}

bool Walk::Element(ProxyNode* node, ProxyNodeHosts* hosts) {
    m_keys = 0;
    for (;;) {
        const Item member = m_pull.Next();
        if (member.event == Event::kObjectEnd)
            break;
        if (member.event != Event::kKey)
            return false;
        const int key = ProxyNodeFill::KeyOf(Decoded(member, &m_name));
        const Item value = m_pull.Next();
        if (key != ProxyNodeFill::kNoKey) {
            m_values[static_cast<size_t>(key)] = value;
            m_keys |= 1u << key;
        }
        if (!m_pull.Skip(value))
            return false;
    }
    ProxyNodeFill fill(*node, m_key);
    for (int key = 0; key < ProxyNodeFill::kKeys; ++key) {
        if (m_keys & (1u << key))
            Fill(fill, key, m_values[static_cast<size_t>(key)]);
    }
    *hosts = fill.Finish();
    return true;
}

// A record key's value as the tree holds it; a container as an empty one of its kind. A string
// goes by its decoded bytes.
void Walk::Fill(ProxyNodeFill& fill, int key, const Item& value) {
    if (value.event == Event::kObjectBegin) {
        fill.Member(key, Json::Value(Json::objectValue));
        return;
    }
    if (value.event == Event::kArrayBegin) {
        fill.Member(key, Json::Value(Json::arrayValue));
        return;
    }
    switch (value.scalar) {
        case Scalar::kString:
            fill.MemberString(key, Decoded(value, &m_text));
            return;
        case Scalar::kNumber: {
            int small = 0;
            if (DecodeJsonInt(value.text, &small)) {
                fill.MemberInt(key, small);
                return;
            }
            Json::Value number;
            DecodeJsonNumber(value.text, &number);
            fill.Member(key, number);
            return;
        }
        case Scalar::kTrue:
            fill.Member(key, Json::Value(true));
            return;
        case Scalar::kFalse:
            fill.Member(key, Json::Value(false));
            return;
        case Scalar::kNull:
        case Scalar::kNone:
            return;
    }
}

void Walk::NewData() {
    m_dataObject = false;
    m_data = Kept();
    m_counts = {};
    NewServers();
}

void Walk::NewServers() {
    m_list = List::kNone;
    m_servers = Kept();
    m_tooMany = false;
    std::vector<ProxyNode>().swap(m_out->nodes);
    std::vector<ProxyNodeHosts>().swap(m_out->hosts);
}

std::string Walk::Frame() const {
    const auto add = [](std::string& object, std::string_view name, std::string_view value) {
        object += object.size() > 1 ? ",\"" : "\"";
        object += name;
        object += "\":";
        object += value;
    };
    std::string data = "{";
    if (m_dataObject) {
        for (size_t i = 0; i < kCountNames.size(); ++i) {
            if (m_counts[i].present)
                add(data, kCountNames[i], m_counts[i].text);
        }
        if (m_list == List::kObjects)
            add(data, "servers", "[]");
        else if (m_list == List::kBroken)
            add(data, "servers", "[0]");
        else if (m_list == List::kOther)
            add(data, "servers", m_servers.text);
        data += '}';
    }
    std::string frame;
    frame.reserve(m_code.text.size() + m_msg.text.size() + m_data.text.size() + data.size() + 32);
    frame += '{';
    if (m_code.present)
        add(frame, "code", m_code.text);
    if (m_msg.present)
        add(frame, "msg", m_msg.text);
    if (m_dataObject)
        add(frame, "data", data);
    else if (m_data.present)
        add(frame, "data", m_data.text);
    frame += '}';
    return frame;
}

}  // namespace walk
}  // namespace

namespace detail {

bool ReadNodeListAsTree(const std::string& reply, const std::string& fieldKey, NodeListReply* out) {
    if (!ReadReplyFrame(reply, out->frame))
        return false;
    const Json::Value& data = out->frame.Data();
    if (data.isNull() || !HasNodeListShape(data))
        return true;
    const Json::Value& servers = JsonMember(data, "servers");
    if (servers.size() > kMaxNodeListNodes) {
        out->tooManyNodes = true;
        return false;
    }
    out->nodes.resize(servers.size());
    out->hosts.resize(servers.size());
    for (Json::ArrayIndex i = 0; i < servers.size(); ++i)
        out->hosts[i] = FillProxyNode(servers[i], out->nodes[i], fieldKey);
    return true;
}

}  // namespace detail

bool ReadNodeListReply(const std::string& reply, const std::string& fieldKey, NodeListReply* out) {
    *out = NodeListReply();
    std::string prepared;
    std::string frame;
    bool tooMany = false;
    {
        walk::Walk walk(PrepareJsonReply(reply, &prepared), fieldKey, out);
        if (!walk.Run()) {
            *out = NodeListReply();
            return false;
        }
        frame = walk.Frame();
        tooMany = walk.TooMany();
    }
    std::string().swap(prepared);
    if (!ReadPreparedReplyFrame(frame, out->frame)) {
        *out = NodeListReply();
        return false;
    }
    const Json::Value& data = out->frame.Data();
    if (data.isNull() || !HasNodeListShape(data) || tooMany) {
        std::vector<ProxyNode>().swap(out->nodes);
        std::vector<ProxyNodeHosts>().swap(out->hosts);
        // Past the bound only a list of objects is refused, as the tree refuses it.
        if (tooMany && !data.isNull() && HasNodeListShape(data)) {
            out->tooManyNodes = true;
            return false;
        }
    }
    return true;
}
