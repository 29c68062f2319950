// The reply reader's JSON read as a stream of items, without a document tree. It is the
// dialect of the JSON library as ReadJsonReply sets it up: comments are blanks, a comma may
// close an object or an array, keys may repeat, anything may follow the root value, a zero
// byte outside a string ends the text, values nest at most kMaxJsonLevel deep, numbers and
// escapes are taken as the library takes them. The stream refuses exactly what the library
// refuses, so a reader can walk a reply, keep what it reads and hand the library only that.
//
//   JsonPull pull(text);
//   JsonPull::Item item = pull.Next();          // kObjectBegin, or a scalar, or kRefused
//   while ((item = pull.Next()).event == JsonPull::Event::kKey) {
//       const JsonPull::Item value = pull.Next();
//       if (!pull.Skip(value)) ...               // refused
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Json {
class Value;
}

// The deepest level the library takes a value at; the root is at level 1.
constexpr int kMaxJsonLevel = 1000;

class JsonPull {
public:
    enum class Event : std::uint8_t {
        kObjectBegin,
        kObjectEnd,
        kArrayBegin,
        kArrayEnd,
        kKey,     // a member's name; the member's value comes next
        kScalar,  // a string, a number, true, false or null
        kDone,    // the root value is whole; what follows it is not read
        kRefused  // the library refuses the text; every later item is this too
    };
    enum class Scalar : std::uint8_t { kNone, kString, kNumber, kTrue, kFalse, kNull };

    struct Item {
        Event event = Event::kRefused;
        Scalar scalar = Scalar::kNone;
        std::string_view text;  // the token as written: a string or a key with its quotes
        bool escaped = false;   // a string or a key with a backslash inside
    };

    // A UTF-8 byte order mark at the start is skipped, as the library skips it. The text must
    // outlive the reader and the items.
    explicit JsonPull(std::string_view text);

    Item Next();
    // Reads the rest of the value that `first` began; a scalar is whole already. False when
    // the text is refused.
    bool Skip(const Item& first);

private:
    enum class Token : std::uint8_t {
        kObjectBegin,
        kObjectEnd,
        kArrayBegin,
        kArrayEnd,
        kString,
        kNumber,
        kTrue,
        kFalse,
        kNull,
        kComma,
        kColon,
        kComment,
        kEnd,
        kError
    };
    enum class State : std::uint8_t {
        kValue,
        kMember,
        kAfterMember,
        kElement,
        kAfterElement,
        kDone
    };
    struct Piece {
        Token token;
        const char* begin;
        bool escaped;  // a string token with a backslash inside
    };

    Item Value();
    Item Member();
    Item Close(Event event);
    Item Refuse();
    void ValueDone();

    Piece NextToken();
    Piece NextBesideComments();
    void SkipBlanks();
    char Take();
    bool Match(std::string_view rest);
    bool ReadString(bool* escaped);
    bool ReadComment();
    bool ReadNumber(bool signLed);

    const char* m_p;
    const char* const m_end;
    State m_state = State::kValue;
    bool m_refused = false;
    std::vector<char> m_open;  // '{' or '[' of each container entered and not yet closed
};

// A string token (with its quotes) decoded as the library decodes it; false where the library
// refuses it. "\u" escapes give UTF-8, other escapes their character, other bytes themselves.
bool DecodeJsonString(std::string_view token, std::string* out);
// Whether the library takes the string token, without decoding it.
bool JsonStringTaken(std::string_view token);

// A number token as the library decodes it: a 64-bit integer when it has digits only (after
// an optional minus) and fits, else a double read by the C++ library; false where that refuses
// it.
bool DecodeJsonNumber(std::string_view token, Json::Value* out);
// Whether the library takes the number token.
bool JsonNumberTaken(std::string_view token);
// A number token that DecodeJsonNumber gives as an integer within the range of an int; false
// for any other.
bool DecodeJsonInt(std::string_view token, int* out);
