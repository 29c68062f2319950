#include "service/node_list_reply.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "service/reply_parsers.h"

namespace {
namespace plain {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A byte of a bare value (a number, true, false, null) or of what runs on from one.
bool IsWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

// Deeper values are left to the tree (the reader's own depth limit stays its own).
constexpr int kMaxDepth = 64;

// A cursor over the reply's bytes. Every step is false where the text leaves the plain form.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    const char* At() const { return m_p; }

    // The next byte after blanks; 0 at the end.
    char Peek() {
        while (m_p != m_end && IsBlank(*m_p))
            ++m_p;
        return m_p != m_end ? *m_p : '\0';
    }

    bool Take(char c) {
        if (Peek() != c)
            return false;
        ++m_p;
        return true;
    }

    // A string's bytes between its quotes, escapes as written.
    bool RawString(std::string_view* inside) {
        if (!Take('"'))
            return false;
        const char* const begin = m_p;
        while (m_p != m_end && *m_p != '"') {
            if (*m_p == '\\' && ++m_p == m_end)
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        *inside = std::string_view(begin, static_cast<size_t>(m_p - begin));
        ++m_p;
        return true;
    }

    // Any value, not looked into; a comment anywhere ends the plain form.
    bool SkipValue(int depth) {
        if (depth > kMaxDepth)
            return false;
        const char c = Peek();
        if (c == '"') {
            std::string_view ignored;
            return RawString(&ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++m_p;
            if (Take(close))
                return true;
            do {
                if (c == '{') {
                    std::string_view ignored;
                    if (!RawString(&ignored) || !Take(':'))
                        return false;
                }
                if (!SkipValue(depth + 1))
                    return false;
            } while (Take(','));
            return Take(close);
        }
        const char* const begin = m_p;
        while (m_p != m_end && IsWordByte(*m_p))
            ++m_p;
        return m_p != begin;
    }

    // A text value decoded as the tree reader gives it: the usual escapes decoded, "\u" kept as
    // its characters. No control bytes, no other escapes. `out` ends with a zero byte.
    bool Text(std::string* out) {
        out->clear();
        if (!Take('"'))
            return false;
        for (;;) {
            const char* run = m_p;
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            out->append(run, m_p);
            if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            if (*m_p++ == '"')
                return true;
            if (m_p == m_end)
                return false;
            const char e = *m_p++;
            if (e == 'u') {
                out->append("\\u");
                continue;
            }
            static constexpr char kEscaped[] = "\"\\/bfnrt";
            static constexpr char kMeant[] = "\"\\/\b\f\n\r\t";
            const char* const at = e ? std::strchr(kEscaped, e) : nullptr;
            if (!at)
                return false;
            out->push_back(kMeant[at - kEscaped]);
        }
    }

    // A whole number of at most nine digits, without leading zeros, and nothing of a
    // fraction or an exponent after it.
    bool SmallInt(int* value) {
        bool negative = false;
        if (m_p != m_end && *m_p == '-') {
            negative = true;
            ++m_p;
        }
        const char* const begin = m_p;
        int number = 0;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9' && m_p - begin < 9)
            number = number * 10 + (*m_p++ - '0');
        const size_t digits = static_cast<size_t>(m_p - begin);
        if (digits == 0 || (digits > 1 && *begin == '0') || (negative && !number))
            return false;
        // A tenth digit ends the plain form here too.
        if (m_p != m_end && IsWordByte(*m_p))
            return false;
        *value = negative ? -number : number;
        return true;
    }

    bool Null() {
        if (static_cast<size_t>(m_end - m_p) < 4 || std::memcmp(m_p, "null", 4) != 0)
            return false;
        m_p += 4;
        return m_p == m_end || !std::isalnum(static_cast<unsigned char>(*m_p));
    }

private:
    const char* m_p;
    const char* const m_end;
};

// Whether a value is plain JSON that the tree reader surely takes: strings without control
// bytes or unknown escapes, numbers of the usual form and size, the three words, arrays and
// objects without trailing commas or comments, nested at most kMaxStrictDepth deep. A value
// it cannot vouch for is left to the tree reader.
class StrictValue {
public:
    static bool Check(std::string_view value) {
        StrictValue check(value);
        return check.Value(0) && check.AtEnd();
    }

private:
    static constexpr int kMaxStrictDepth = 256;
    static constexpr size_t kMaxNumberBytes = 32;

    explicit StrictValue(std::string_view text)
        : m_p(text.data()), m_end(text.data() + text.size()) {}

    void Blanks() {
        while (m_p != m_end && IsBlank(*m_p))
            ++m_p;
    }
    bool AtEnd() {
        Blanks();
        return m_p == m_end;
    }
    bool Take(char c) {
        Blanks();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool Word(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) < word.size() ||
            std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return m_p == m_end || !IsWordByte(*m_p);
    }
    bool String() {
        if (!Take('"'))
            return false;
        while (m_p != m_end && *m_p != '"') {
            const auto c = static_cast<unsigned char>(*m_p++);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (m_p == m_end || !std::strchr("\"\\/bfnrtu", *m_p) || *m_p == '\0')
                    return false;
                ++m_p;
            }
        }
        if (m_p == m_end)
            return false;
        ++m_p;
        return true;
    }
    bool Digits() {
        const char* const begin = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p != begin;
    }
    bool Number() {
        const char* const begin = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end)
            return false;
        if (*m_p == '0')
            ++m_p;
        else if (!Digits())
            return false;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!Digits())
                return false;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char* const exponent = m_p;
            if (!Digits() || m_p - exponent > 2)
                return false;
        }
        return static_cast<size_t>(m_p - begin) <= kMaxNumberBytes &&
               (m_p == m_end || !IsWordByte(*m_p));
    }
    bool Value(int depth) {
        if (depth > kMaxStrictDepth)
            return false;
        Blanks();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
            case '"':
                return String();
            case '{':
            case '[': {
                const bool object = *m_p++ == '{';
                const char close = object ? '}' : ']';
                if (Take(close))
                    return true;
                do {
                    if (object && (!String() || !Take(':')))
                        return false;
                    if (!Value(depth + 1))
                        return false;
                } while (Take(','));
                return Take(close);
            }
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            default:
                return Number();
        }
    }

    const char* m_p;
    const char* const m_end;
};

// Values shorter than this stay in the frame as they are: leaving them out saves nothing.
constexpr size_t kDropFromBytes = 256;

// A part of the reply that the frame reads as something else.
struct Replaced {
    const char* begin;
    const char* end;
    const char* with;
};

// Whether the member of the root (or of "data", `inData`) is one the frame reads.
bool FrameReads(std::string_view key, bool inData) {
    if (inData)
        return key == "count" || key == "pages" || key == "page_size" || key == "current_page";
    return key == "code" || key == "msg" || key == "data";
}

// Where the root's "data"."servers" array lies: [*begin, *end) from its '[' to past its ']'.
// False when there is none or the text around it is not plain (a repeated "data" or
// "servers", a comment, a value nested too deep). The members of the root and of "data" that
// nothing reads and that hold plain JSON (StrictValue) go into *unread, in order.
bool FindServers(std::string_view reply, const char** begin, const char** end,
                 std::vector<Replaced>* unread) {
    // Skips the value at the cursor; an unread one is noted when it is plain JSON.
    const auto skip = [unread](Cursor& at, std::string_view key, bool inData, int depth) {
        at.Peek();
        const char* const first = at.At();
        if (!at.SkipValue(depth))
            return false;
        const std::string_view value(first, static_cast<size_t>(at.At() - first));
        if (!FrameReads(key, inData) && value.size() >= kDropFromBytes && StrictValue::Check(value))
            unread->push_back({first, at.At(), "null"});
        return true;
    };
    Cursor at(reply);
    if (!at.Take('{'))
        return false;
    bool data = false;
    bool servers = false;
    if (at.Take('}'))
        return false;
    do {
        std::string_view key;
        if (!at.RawString(&key) || !at.Take(':'))
            return false;
        if (key != "data" || at.Peek() != '{') {
            if (key == "data" && data)
                return false;
            data = data || key == "data";
            if (!skip(at, key, false, 1))
                return false;
            continue;
        }
        if (data)
            return false;
        data = true;
        at.Take('{');
        if (at.Take('}'))
            continue;
        do {
            std::string_view member;
            if (!at.RawString(&member) || !at.Take(':'))
                return false;
            if (member == "servers") {
                if (servers)
                    return false;
                servers = at.Peek() == '[';
                *begin = at.At();
                if (!at.SkipValue(2))
                    return false;
                *end = at.At();
                if (!servers)  // not an array: the tree says what that means
                    return false;
            } else if (!skip(at, member, true, 2)) {
                return false;
            }
        } while (at.Take(','));
        if (!at.Take('}'))
            return false;
    } while (at.Take(','));
    return servers && at.Take('}');
}

// A member name as written, without escapes or control bytes.
bool IsPlainName(std::string_view name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// One element: an object of texts, small integers and nulls, its record keys once each.
bool ReadElement(Cursor& at, const std::string& fieldKey, std::string& text, ProxyNode* node,
                 ProxyNodeHosts* hosts) {
    if (!at.Take('{'))
        return false;
    ProxyNodeFill fill(*node, fieldKey);
    if (!at.Take('}')) {
        do {
            std::string_view name;
            if (!at.RawString(&name) || !IsPlainName(name) || !at.Take(':'))
                return false;
            const char c = at.Peek();
            bool first = false;
            if (c == '"') {
                if (!at.Text(&text))
                    return false;
                // The text stays in `text` while the member is read: no copy into the value.
                first = fill.Member(name, Json::Value(Json::StaticString(text.c_str())));
            } else if (c == 'n') {
                if (!at.Null())
                    return false;
                first = fill.Member(name, Json::Value());
            } else {
                int number = 0;
                if (!at.SmallInt(&number))
                    return false;
                first = fill.Member(name, Json::Value(number));
            }
            if (!first)
                return false;
        } while (at.Take(','));
        if (!at.Take('}'))
            return false;
    }
    *hosts = fill.Finish();
    return true;
}

bool ReadElements(std::string_view array, const std::string& fieldKey, NodeListReply* out) {
    // The records grow as elements are read: a count of braces would take those inside texts
    // for records too.
    Cursor at(array);
    at.Take('[');
    if (at.Take(']'))
        return true;
    std::string text;
    do {
        if (out->nodes.size() == kMaxNodeListNodes) {
            out->tooManyNodes = true;
            return false;
        }
        ProxyNode& node = out->nodes.emplace_back();
        ProxyNodeHosts& hosts = out->hosts.emplace_back();
        if (!ReadElement(at, fieldKey, text, &node, &hosts))
            return false;
    } while (at.Take(','));
    return at.Take(']') && at.Peek() == '\0';
}

}  // namespace plain
}  // namespace

namespace detail {

PlainNodeList ReadPlainNodeList(std::string_view reply, const std::string& fieldKey,
                                NodeListReply* out) {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::vector<plain::Replaced> replaced;
    if (!plain::FindServers(reply, &begin, &end, &replaced))
        return PlainNodeList::kNotPlain;
    if (!plain::ReadElements(std::string_view(begin, static_cast<size_t>(end - begin)), fieldKey,
                             out))
        return out->tooManyNodes ? PlainNodeList::kTooMany : PlainNodeList::kNotPlain;
    // The frame is read from the reply without the list and without the members nothing
    // reads: a tree of them would cost many times their size.
    replaced.push_back({begin, end, "[]"});
    std::sort(replaced.begin(), replaced.end(),
              [](const plain::Replaced& a, const plain::Replaced& b) { return a.begin < b.begin; });
    size_t kept = reply.size();
    for (const plain::Replaced& r : replaced)
        kept -= static_cast<size_t>(r.end - r.begin);
    std::string rest;
    rest.reserve(kept + 4 * replaced.size());
    const char* copied = reply.data();
    for (const plain::Replaced& r : replaced) {
        rest.append(copied, r.begin);
        rest.append(r.with);
        copied = r.end;
    }
    rest.append(copied, reply.data() + reply.size());
    return ReadReplyFrame(rest, out->frame) ? PlainNodeList::kRead : PlainNodeList::kUnreadable;
}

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
    switch (detail::ReadPlainNodeList(reply, fieldKey, out)) {
        case detail::PlainNodeList::kRead:
            return true;
        case detail::PlainNodeList::kUnreadable:
        case detail::PlainNodeList::kTooMany:
            return false;
        case detail::PlainNodeList::kNotPlain:
            break;
    }
    *out = NodeListReply();
    return detail::ReadNodeListAsTree(reply, fieldKey, out);
}
