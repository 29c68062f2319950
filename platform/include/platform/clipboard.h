// The system clipboard in the role of the Win32 clipboard calls: OpenClipboard,
// EmptyClipboard, SetClipboardData(CF_UNICODETEXT), GetClipboardData, CloseClipboard.
//
//   if (plat::clipboard::Open(hwnd) == 0) {
//       plat::clipboard::Empty();
//       plat::clipboard::SetUnicodeText(L"文本");
//       plat::clipboard::Close();
//   }
//
// Every call returns a Win32 error number (0 = success): 1418 for a call that needs the
// clipboard open (by this thread), 5 when another thread holds it open for another window.
// As on Windows, a thread that opens it for the same window (0 included) takes it over. On Linux
// the clipboard is the simulation's, shared by the threads of the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat::clipboard {

// Opens the clipboard for the calling thread; `owner` is the window handle that will own
// what is put on it (0: none). Opening it again on the same thread succeeds.
DWORD Open(uintptr_t owner);

// Takes everything off the clipboard.
DWORD Empty();

// Puts Unicode text on the clipboard, up to its first NUL.
DWORD SetUnicodeText(std::wstring_view text);

// The Unicode text on the clipboard; "" when it holds none.
DWORD GetUnicodeText(std::wstring* text);

// Closes the clipboard opened by this thread.
DWORD Close();

}  // namespace plat::clipboard
