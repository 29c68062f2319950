// Other spellings of a folder than its own, each with a trailing separator: on Windows other
// letters, the "\\?\" prefix, doubled and "." parts, its short (8.3) name; on Linux doubled,
// "." and ".." parts and a link to it (made beside it, in `outer`).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

std::vector<std::wstring> OtherSpellings(const std::filesystem::path& folder,
                                         const std::filesystem::path& outer);
