// The rule for every path that comes from outside during an update: a path of the update
// list, an item name inside an archive, a path of the move list. Such a path is taken only
// when it stays inside the folder it is joined to.
#pragma once

#include <string>
#include <string_view>

// True when the path is relative ('\' or '/' between parts) and has no drive, no root, no
// empty part, no part made only of dots and blanks ("..", "." and what Windows reads as
// them), no part ending in a dot or a blank (Windows strips them), no device name as a part
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9, in any case, with or without an
// extension), no ':'
// (drive or stream) and no control character.
bool IsSafeUpdatePath(std::wstring_view path);

// The path with '/' written as '\', the form of the update and move lists.
std::wstring WithBackslashes(std::wstring_view path);
