/*
 * Walks JSON text as a pull stream: Next dispatches on m_state, and Value, Member and Close each
 * return one item and set the state for the next call, with ValueDone picking the after-value
 * state from the innermost container kept in m_open. NextToken cuts one token at a time after
 * blanks, and the Read helpers only find where a token ends. Whether a string or number token is
 * taken is decided afterwards by the helpers in namespace pull, the same ones behind
 * DecodeJsonString, DecodeJsonNumber and DecodeJsonInt, so validation and decoding never disagree.
 * Once refused, the reader stays refused.
 */
#include "service/json_pull.h"

#include <json/value.h>

#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/hex_digit.h"

namespace {
namespace pull {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first '"' or backslash in [p, end), or end; sixteen bytes at a time where the machine
// has SSE2.
const char* QuoteOrBackslash(const char* p, const char* end) {
#if defined(__SSE2__)
    // Both compares run over the same sixteen bytes, and their OR has one set byte per hit;
    // movemask turns those into one bit per byte, so the lowest set bit is the offset of the first
    // hit.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    // Scans the tail of fewer than sixteen bytes, or the whole range where SSE2 is absent.
    while (p != end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

// Four hexadecimal digits at *at (at least four bytes before end); false for any other byte.
bool HexQuad(const char*& at, unsigned* value) {
    unsigned quad = 0;
    for (int i = 0; i < 4; ++i) {
        // HexDigitValue gives a negative value for a byte that is no hexadecimal digit; `at` has
        // moved past it then, but every caller gives up on false.
        const int digit = HexDigitValue(*at++);
        if (digit < 0)
            return false;
        quad = quad * 16 + static_cast<unsigned>(digit);
    }
    *value = quad;
    return true;
}

// A "\u" escape after its "u": four digits, and a second escape after a high surrogate (the
// second one is not checked for being a low one).
bool CodePoint(const char*& at, const char* end, unsigned* point) {
    if (end - at < 4 || !HexQuad(at, point))
        return false;
    // A value outside the high-surrogate range, a lone low surrogate among them, is a code point
    // on its own.
    if (*point < 0xD800 || *point > 0xDBFF)
        return true;
    if (end - at < 6 || *at++ != '\\' || *at++ != 'u')
        return false;
    unsigned low = 0;
    if (!HexQuad(at, &low))
        return false;
    *point = 0x10000 + ((*point & 0x3FF) << 10) + (low & 0x3FF);
    return true;
}

void AppendUtf8(unsigned point, std::string* out) {
    // One to four bytes by range. Example: 0xE9 takes the two-byte branch, 0xC0 | 3 = 0xC3 then
    // 0x80 | 0x29 = 0xA9.
    if (point <= 0x7F) {
        out->push_back(static_cast<char>(point));
    } else if (point <= 0x7FF) {
        out->push_back(static_cast<char>(0xC0 | (0x1F & (point >> 6))));
        out->push_back(static_cast<char>(0x80 | (0x3F & point)));
    } else if (point <= 0xFFFF) {
        out->push_back(static_cast<char>(0xE0 | (0xF & (point >> 12))));
        out->push_back(static_cast<char>(0x80 | (0x3F & (point >> 6))));
        out->push_back(static_cast<char>(0x80 | (0x3F & point)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (0x7 & (point >> 18))));
        out->push_back(static_cast<char>(0x80 | (0x3F & (point >> 12))));
        out->push_back(static_cast<char>(0x80 | (0x3F & (point >> 6))));
        out->push_back(static_cast<char>(0x80 | (0x3F & point)));
    }
}

// The inside of a string token, decoded into *out when it is not null.
bool DecodeInside(std::string_view token, std::string* out) {
    // The token includes both quotes; `end` points at the closing one, so only the inside is
    // scanned.
    if (token.size() < 2)
        return false;
    const char* at = token.data() + 1;
    const char* const end = token.data() + token.size() - 1;
    for (;;) {
        // Runs of plain bytes between backslashes are copied whole rather than byte by byte.
        const auto* backslash =
            static_cast<const char*>(std::memchr(at, '\\', static_cast<size_t>(end - at)));
        const char* const stop = backslash ? backslash : end;
        if (out)
            out->append(at, stop);
        if (!backslash)
            return true;
        at = backslash + 1;
        // A backslash just before the closing quote has nothing to escape.
        if (at == end)
            return false;
        const char escape = *at++;
        // The two tables line up by position: the escape found at index k in kEscaped means
        // kMeant[k].
        static constexpr char kEscaped[] = "\"/\\bfnrt";
        static constexpr char kMeant[] = "\"/\\\b\f\n\r\t";
        if (escape == 'u') {
            unsigned point = 0;
            if (!CodePoint(at, end, &point))
                return false;
            if (out)
                AppendUtf8(point, out);
            continue;
        }
        // A zero byte is ruled out first because strchr would match the terminating zero of
        // kEscaped and report it as known.
        const char* const known = escape ? std::strchr(kEscaped, escape) : nullptr;
        if (!known)
            return false;
        if (out)
            out->push_back(kMeant[known - kEscaped]);
    }
}

// A number the C++ library surely reads without a stream: digits, an optional fraction and
// exponent, short enough that its value is finite and normal. Only in the classic locale,
// whose decimal point and lack of grouping this assumes.
bool PlainDouble(std::string_view token) {
    constexpr size_t kMaxBytes = 32;
    constexpr int kMaxExponent = 250;
    // A longer token is left to the stream, whose reading is then the one that decides.
    if (token.size() > kMaxBytes)
        return false;
    size_t i = token[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const size_t begin = i;
        while (i < token.size() && IsDigit(token[i]))
            ++i;
        return i - begin;
    };
    if (digits() == 0)
        return false;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        int exponent = 0;
        const size_t begin = i;
        for (; i < token.size() && IsDigit(token[i]); ++i)
            exponent = exponent > kMaxExponent ? exponent : exponent * 10 + (token[i] - '0');
        if (i == begin || exponent > kMaxExponent)
            return false;
    }
    // Every byte must belong to the number; a trailing byte such as the sign in "1-" sends the
    // token to the stream.
    return i == token.size() && std::locale() == std::locale::classic();
}

// The number read as the library reads one that is no integer: through a string stream.
bool StreamDouble(std::string_view token, double* value) {
    // The stream reads in its own locale, the same reading DecodeJsonNumber uses for the value.
    std::istringstream stream{std::string(token)};
    return static_cast<bool>(stream >> *value);
}

// The integer reading of the library: digits after an optional minus, up to the 64-bit
// bounds; false when it would read a double instead.
bool Integer(std::string_view token, bool* negative, std::uint64_t* magnitude) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t kMinMagnitude =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    *negative = !token.empty() && token[0] == '-';
    // Overflow is caught before the multiply: threshold is the bound divided by ten and lastDigit
    // its last digit. For a plain integer the bound is 18446744073709551615, so threshold is
    // 1844674407370955161 and lastDigit 5. For a negative one it is 9223372036854775808, with
    // lastDigit 8.
    const std::uint64_t threshold = (*negative ? kMinMagnitude : kMax) / 10;
    const unsigned lastDigit = static_cast<unsigned>((*negative ? kMinMagnitude : kMax) % 10);
    std::uint64_t value = 0;
    for (size_t i = *negative ? 1 : 0; i < token.size(); ++i) {
        if (!IsDigit(token[i]))
            return false;
        const auto digit = static_cast<unsigned>(token[i] - '0');
        // Equal to threshold is allowed only for the final digit and only up to lastDigit, because
        // any further digit would push the value past the bound.
        if (value >= threshold && (value > threshold || i + 1 != token.size() || digit > lastDigit))
            return false;
        value = value * 10 + digit;
    }
    *magnitude = value;
    return true;
}

}  // namespace pull
}  // namespace

JsonPull::JsonPull(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {
    // The three bytes are the UTF-8 encoding of the byte order mark.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        m_p += 3;
}

JsonPull::Item JsonPull::Next() {
    // The default Item is kRefused, so every call after a refusal repeats it.
    if (m_refused)
        return Item();
    for (;;) {
        switch (m_state) {
            case State::kValue:
                return Value();
            case State::kMember:
                return Member();
            case State::kAfterMember: {
                Piece after = NextToken();
                if (after.token != Token::kObjectEnd && after.token != Token::kComma &&
                    after.token != Token::kComment)
                    return Refuse();
                // Whatever token follows the comments after a value is passed over.
                while (after.token == Token::kComment)
                    after = NextToken();
                if (after.token == Token::kObjectEnd)
                    return Close(Event::kObjectEnd);
                m_state = State::kMember;
                break;
            }
            case State::kElement:
                SkipBlanks();
                // A ']' right after '[' or after a comma closes the array, which allows an empty
                // array and a trailing comma; only blanks are skipped before it here.
                if (m_p != m_end && *m_p == ']') {
                    ++m_p;
                    return Close(Event::kArrayEnd);
                }
                // Loops back so the kValue case reads the element.
                m_state = State::kValue;
                break;
            case State::kAfterElement: {
                Piece after = NextToken();
                while (after.token == Token::kComment)
                    after = NextToken();
                if (after.token == Token::kArrayEnd)
                    return Close(Event::kArrayEnd);
                if (after.token != Token::kComma)
                    return Refuse();
                m_state = State::kElement;
                break;
            }
            case State::kDone: {
                // kDone is returned on every later call; the text after the root value is never
                // read.
                Item done;
                done.event = Event::kDone;
                return done;
            }
        }
    }
}

bool JsonPull::Skip(const Item& first) {
    if (first.event == Event::kScalar)
        return true;
    if (first.event != Event::kObjectBegin && first.event != Event::kArrayBegin)
        return false;
    // Counts open containers from the one `first` began; kKey and kScalar items inside do not
    // change the depth.
    for (size_t depth = 1; depth > 0;) {
        switch (Next().event) {
            case Event::kObjectBegin:
            case Event::kArrayBegin:
                ++depth;
                break;
            case Event::kObjectEnd:
            case Event::kArrayEnd:
                --depth;
                break;
            case Event::kKey:
            case Event::kScalar:
                break;
            case Event::kDone:
            case Event::kRefused:
                return false;
        }
    }
    return true;
}

JsonPull::Item JsonPull::Value() {
    // The value about to be read sits at level m_open.size() + 1 (the root at 1), so 1000 open
    // containers refuse the next value.
    if (m_open.size() + 1 > static_cast<size_t>(kMaxJsonLevel))
        return Refuse();
    const Piece piece = NextBesideComments();
    Item item;
    // The item text spans from the token's first byte to where the tokenizer stopped, so a string
    // keeps its quotes and an object begin is just "{".
    item.text = std::string_view(piece.begin, static_cast<size_t>(m_p - piece.begin));
    item.escaped = piece.escaped;
    switch (piece.token) {
        case Token::kObjectBegin:
            // Containers return at once; ValueDone runs only when they close, through Close.
            m_open.push_back('{');
            m_state = State::kMember;
            item.event = Event::kObjectBegin;
            return item;
        case Token::kArrayBegin:
            m_open.push_back('[');
            m_state = State::kElement;
            item.event = Event::kArrayBegin;
            return item;
        case Token::kString:
            // Without a backslash every string is taken.
            if (item.escaped && !JsonStringTaken(item.text))
                return Refuse();
            item.scalar = Scalar::kString;
            break;
        case Token::kNumber:
            if (!JsonNumberTaken(item.text))
                return Refuse();
            item.scalar = Scalar::kNumber;
            break;
        case Token::kTrue:
            item.scalar = Scalar::kTrue;
            break;
        case Token::kFalse:
            item.scalar = Scalar::kFalse;
            break;
        case Token::kNull:
            item.scalar = Scalar::kNull;
            break;
        default:
            return Refuse();
    }
    item.event = Event::kScalar;
    ValueDone();
    return item;
}

JsonPull::Item JsonPull::Member() {
    // Reached after '{' or after a comma, so a '}' here closes an empty object or follows a
    // trailing comma.
    Piece name = NextToken();
    while (name.token == Token::kComment)
        name = NextToken();
    if (name.token == Token::kObjectEnd)
        return Close(Event::kObjectEnd);
    if (name.token != Token::kString)
        return Refuse();
    Item key;
    key.event = Event::kKey;
    key.text = std::string_view(name.begin, static_cast<size_t>(m_p - name.begin));
    key.escaped = name.escaped;
    // The colon is read with NextToken and not NextBesideComments, so a comment between a name and
    // its colon is refused.
    if ((key.escaped && !JsonStringTaken(key.text)) || NextToken().token != Token::kColon)
        return Refuse();
    m_state = State::kValue;
    return key;
}

JsonPull::Item JsonPull::Close(Event event) {
    // m_open holds this container, since only a container's own state reaches Close; the parent
    // then decides the next state.
    m_open.pop_back();
    ValueDone();
    Item item;
    item.event = event;
    return item;
}

JsonPull::Item JsonPull::Refuse() {
    m_refused = true;
    return Item();
}

void JsonPull::ValueDone() {
    // With no container left, the value just finished was the root.
    if (m_open.empty())
        m_state = State::kDone;
    else
        m_state = m_open.back() == '{' ? State::kAfterMember : State::kAfterElement;
}

// --- Tokens ------------------------------------------------------------------------------

void JsonPull::SkipBlanks() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
        ++m_p;
}

// The next byte, taken; 0 at the end (which stays there).
char JsonPull::Take() {
    // Also steps past a zero byte inside the text, which NextToken then reads as the end.
    return m_p == m_end ? '\0' : *m_p++;
}

bool JsonPull::Match(std::string_view rest) {
    // The length check keeps memcmp inside the text.
    if (static_cast<size_t>(m_end - m_p) < rest.size() ||
        std::memcmp(m_p, rest.data(), rest.size()) != 0)
        return false;
    m_p += rest.size();
    return true;
}

JsonPull::Piece JsonPull::NextToken() {
    SkipBlanks();
    // The begin is taken after the blanks, so a piece starts at its first byte.
    const char* const begin = m_p;
    Token token = Token::kError;
    bool ok = true;
    bool escaped = false;
    switch (Take()) {
        case '{':
            token = Token::kObjectBegin;
            break;
        case '}':
            token = Token::kObjectEnd;
            break;
        case '[':
            token = Token::kArrayBegin;
            break;
        case ']':
            token = Token::kArrayEnd;
            break;
        case ',':
            token = Token::kComma;
            break;
        case ':':
            token = Token::kColon;
            break;
        case '"':
            token = Token::kString;
            ok = ReadString(&escaped);
            break;
        case '/':
            token = Token::kComment;
            ok = ReadComment();
            break;
        case '-':
        case '+':
            token = Token::kNumber;
            ok = ReadNumber(true);
            break;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            token = Token::kNumber;
            // Only a sign followed by "I" makes ReadNumber fail, so the result of a digit-led read
            // is always true; forms such as "1." are judged later by JsonNumberTaken.
            ReadNumber(false);
            break;
        case 't':
            token = Token::kTrue;
            ok = Match("rue");
            break;
        case 'f':
            token = Token::kFalse;
            ok = Match("alse");
            break;
        case 'n':
            token = Token::kNull;
            ok = Match("ull");
            break;
        case '\0':  // the end, or a zero byte, which ends the text as well
            token = Token::kEnd;
            break;
        default:
            ok = false;
            break;
    }
    // A failed read keeps `begin`, but its token becomes kError, which every caller refuses.
    return Piece{ok ? token : Token::kError, begin, escaped};
}

JsonPull::Piece JsonPull::NextBesideComments() {
    Piece piece = NextToken();
    while (piece.token == Token::kComment)
        piece = NextToken();
    return piece;
}

// After the opening quote: up to the first quote no backslash escapes. *escaped tells whether
// a backslash came before it.
bool JsonPull::ReadString(bool* escaped) {
    for (;;) {
        // On a backslash the byte after it is skipped, so an escaped quote never ends the string;
        // reaching the end without a closing quote fails.
        m_p = pull::QuoteOrBackslash(m_p, m_end);
        if (m_p == m_end)
            return false;
        if (*m_p++ == '"')
            return true;
        *escaped = true;
        if (m_p != m_end)
            ++m_p;
    }
}

// After the slash: "/* ... */" (whose closing "*/" may share the star of its opening when
// the text ends there) or "//" up to the end of the line.
bool JsonPull::ReadComment() {
    const char kind = Take();
    if (kind == '*') {
        // At least two bytes must remain so `*m_p` after the increment stays inside the text; the
        // break leaves m_p on the '/', which Take then consumes.
        while (m_end - m_p > 1) {
            if (*m_p++ == '*' && *m_p == '/')
                break;
        }
        return Take() == '/';
    }
    if (kind != '/')
        return false;
    while (m_p != m_end) {
        const char c = *m_p++;
        if (c == '\n')
            break;
        // A line ends at "\n", "\r" or "\r\n"; the end of the text ends the comment too.
        if (c == '\r') {
            if (m_p != m_end && *m_p == '\n')
                ++m_p;
            break;
        }
    }
    return true;
}

// After the first byte: digits, then a fraction and an exponent, each of them possibly
// without digits. A sign followed by "I" is an infinity, which the reader's settings refuse.
bool JsonPull::ReadNumber(bool signLed) {
    // The 'I' is consumed so the returned piece has a position past it, though its token becomes
    // kError.
    if (signLed && m_p != m_end && *m_p == 'I') {
        ++m_p;
        return false;
    }
    const auto digits = [this] {
        while (m_p != m_end && pull::IsDigit(*m_p))
            ++m_p;
    };
    digits();
    if (m_p != m_end && *m_p == '.') {
        ++m_p;
        digits();
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        digits();
    }
    return true;
}

// --- Values ------------------------------------------------------------------------------

bool DecodeJsonString(std::string_view token, std::string* out) {
    out->clear();
    // Decoding never grows the inside: an escape of six bytes gives at most three, a surrogate
    // pair of twelve gives four, so the inside's length is an upper bound.
    out->reserve(token.size() >= 2 ? token.size() - 2 : 0);
    return pull::DecodeInside(token, out);
}

bool JsonStringTaken(std::string_view token) {
    return pull::DecodeInside(token, nullptr);
}

bool DecodeJsonNumber(std::string_view token, Json::Value* out) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    // The same Integer test as in JsonNumberTaken chooses between the integer and the double
    // forms.
    if (pull::Integer(token, &negative, &magnitude)) {
        if (negative) {
            *out = -static_cast<Json::Value::LargestInt>(magnitude / 10) * 10 -
                   static_cast<Json::Value::LargestInt>(magnitude % 10);
        } else if (magnitude <= static_cast<std::uint64_t>(Json::Value::maxLargestInt)) {
            *out = static_cast<Json::Value::LargestInt>(magnitude);
        } else {
            *out = static_cast<Json::Value::LargestUInt>(magnitude);
        }
        return true;
    }
    double value = 0;
    if (!pull::StreamDouble(token, &value))
        return false;
    *out = value;
    return true;
}

bool JsonNumberTaken(std::string_view token) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    // PlainDouble spares the stream for ordinary decimals; anything else is left to the stream's
    // own verdict.
    if (pull::Integer(token, &negative, &magnitude) || pull::PlainDouble(token))
        return true;
    double ignored = 0;
    return pull::StreamDouble(token, &ignored);
}

bool DecodeJsonInt(std::string_view token, int* out) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!pull::Integer(token, &negative, &magnitude))
        return false;
    // The negative bound is 2^31 so that "-2147483648" fits, while the positive bound stops at
    // 2147483647.
    const std::uint64_t bound =
        negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<int>::max()};
    if (magnitude > bound)
        return false;
    const auto value = static_cast<std::int64_t>(magnitude);
    *out = static_cast<int>(negative ? -value : value);
    return true;
}
