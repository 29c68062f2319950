// The one way every reply parser reads JSON (API replies and push messages).
//
//   Json::Value root;
//   if (!ReadJsonReply(reply, &root)) return false;          // not JSON
//   if (JsonHas(root, "msg")) JsonValueToWString(root["msg"], msg);
//   const Json::Value& data = JsonMember(root, "data");      // null when absent or no object
//
// Replies are parsed from their UTF-8 bytes. Inside string values the escape "\u" + four
// characters is kept as its six characters (every other escape is decoded), so the texts go
// through DecodeUnicodeEscapes exactly once, in JsonValueToWString. The reading helpers never
// throw, whatever the shape of the reply.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// Parses UTF-8 reply bytes. fromFirstBrace: the text is first cut to begin at its first "{"
// (replies that may carry bytes before the object). False when the text is not JSON.
bool ReadJsonReply(std::string_view utf8, Json::Value* root, bool fromFirstBrace = false);

// The same for a reply text as ApiPost returns it (wide text, read as UTF-8).
bool ReadJsonReply(const std::wstring& reply, Json::Value* root, bool fromFirstBrace = false);

// A member of an object; a null value when `object` is no object or has no such member.
const Json::Value& JsonMember(const Json::Value& object, const char* key);

// Whether an object has the member with a value other than null (the parsers' "present").
bool JsonHas(const Json::Value& object, const char* key);

// That member when present, else null.
const Json::Value* JsonPresent(const Json::Value& object, const char* key);

// A number that fits an int (a whole floating value too) gives its decimal text; a string
// gives its text (up to a zero byte, "\u" escapes decoded, other bytes UTF-8). Any other value
// leaves `out` unchanged.
void JsonValueToWString(const Json::Value& value, std::wstring& out);
// What JsonValueToWString gives for a string value of these bytes.
std::wstring JsonStringToWString(std::string_view bytes);

// A number that fits an int gives that number; a string gives its decimal reading as _wtoi
// does (0 without digits). Any other value leaves `out` unchanged.
void JsonValueToInt(const Json::Value& value, int& out);

// The pre-pass of the reader: doubles the backslash of every "\u" escape inside strings.
std::string KeepUnicodeEscapes(std::string_view json);

// The text the JSON library reads for the reply bytes: the pre-pass applied, into `buffer`,
// where a "\u" may be inside a string; the bytes themselves otherwise.
std::string_view PrepareJsonReply(std::string_view utf8, std::string* buffer);
// Parses a text PrepareJsonReply gave, or one made of its parts (the pre-pass is not applied
// again). False when it is not JSON.
bool ReadPreparedJsonReply(std::string_view prepared, Json::Value* root);
