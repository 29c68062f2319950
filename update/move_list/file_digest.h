// The digest the update compares files by.
#pragma once

#include <string>

// The file's MD5 as 32 lower-case hexadecimal digits; "" when it cannot be read.
std::wstring FileDigest(const std::wstring& path);

// Whether two digests (or names) are equal without regard to case.
bool SameTextNoCase(const std::wstring& a, const std::wstring& b);
