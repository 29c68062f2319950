// The move list "move.xml" that the client writes for the mover, and the names both sides
// share. The document, in UTF-8:
//   <?xml version="1.0" encoding="UTF-8"?>\r\n
//   <update><file md5="..." zip="1" path="bin\core.dll"/>...</update>
// One "file" per file to move, attributes in the order md5, zip (always "1"), path (relative
// to the program folder; the file waits under "autoTemp\" + path).
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr wchar_t kMoveListFileName[] = L"move.xml";
constexpr wchar_t kUpdateTempDirName[] = L"autoTemp";
constexpr wchar_t kUpdaterFileName[] = L"update.exe";

struct MoveListEntry {
    std::wstring md5;
    std::wstring path;
};

// The document's bytes.
std::string MoveListXml(const std::vector<MoveListEntry>& entries);

// Reads the entries of a move list (the "file" children of the root "update", in order);
// false when the bytes are no XML or the root is not "update".
bool ParseMoveList(std::string_view bytes, std::vector<MoveListEntry>* entries);
