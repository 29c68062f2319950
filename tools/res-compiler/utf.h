// UTF-8 to UTF-16 for the generators (names and texts of the resources).
#pragma once

#include <string>

namespace rescomp {

// Code units of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8);

// A file's bytes; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes text to path only when it differs from what is there (keeps build times).
void WriteIfChanged(const std::string& path, const std::string& text);

}  // namespace rescomp
