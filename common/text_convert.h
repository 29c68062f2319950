// Conversions between wide text and narrow text in the system code pages.
//
// Each conversion ends at the first NUL of its input and gives "" when the system cannot
// convert. WideToAnsi narrows in the OEM code page, the widenings use the ANSI code page; a
// text comes back from WideToAnsi unchanged only where the two pages are the same (both are
// 936 by default). The cipher pair keeps to the ANSI code page both ways.
#pragma once

#include <string>

// Wide text to bytes in the OEM code page (no flags, no default character).
std::string WideToAnsi(std::wstring text);

// Bytes read in the ANSI code page.
std::wstring AnsiToWide(std::string text);

// Bytes read in the ANSI code page: the form the scrambler's wide wrappers and the scrambled
// INI store use.
std::wstring CipherAnsiToWide(std::string bytes);

// Wide text to bytes in the ANSI code page (no flags, no default character): the form the
// scrambled INI store writes, so that CipherAnsiToWide gives the text back whatever the OEM
// code page is.
std::string WideToCipherAnsi(std::wstring text);
