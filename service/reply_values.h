// Reading single values out of a reply, as every parser does: each into a fresh value, so a
// value of another kind gives "" or 0. Texts go through JsonValueToWString; a string of plain
// ASCII without "\u" escapes or zero bytes (the common case: ids, numbers as text, scrambled
// hexadecimal) is taken as it is, which is what JsonValueToWString gives for it.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "kit/sstring.h"

// JsonValueToWString into an empty text.
std::wstring ReplyText(const Json::Value& value);
SOUI::SStringW ReplyTextW(const Json::Value& value);

// JsonValueToInt into 0.
int ReplyInt(const Json::Value& value);

// The text (ReplyText) read as a decimal integer the way _wtoi does: leading blanks and a
// sign, then the leading digits; 0 without digits; clamped to the int range.
int ReplyTextToInt(const Json::Value& value);

// A value scrambled with the key: its text narrowed to the system code page, unscrambled and
// widened again (up to a zero byte); "" when the text is not well-formed hexadecimal.
SOUI::SStringW ReplyScrambledText(const Json::Value& value, const std::string& key);

// The unscrambled bytes of such a value ("" when malformed).
std::string ReplyScrambledBytes(const Json::Value& value, const std::string& key);

// The same readings of a string value given by its bytes (as Json::Value::getString gives
// them), for a reader that holds no Json::Value.
SOUI::SStringW ReplyStringTextW(std::string_view bytes);
// ReplyTextW of an integer value.
SOUI::SStringW ReplyIntTextW(int number);
int ReplyStringToInt(std::string_view bytes);
SOUI::SStringW ReplyScrambledStringText(std::string_view bytes, const std::string& key);
std::string ReplyScrambledStringBytes(std::string_view bytes, const std::string& key);
