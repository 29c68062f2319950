// Code-page conversion through ICU's converters, which carry the Windows tables (code page
// 936 as "windows-936-2000": its private-use pairs and, as fallbacks, the best-fit mappings).
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat::icuconv {

// Narrows with the Windows rules: best fit where the table has one, '?' where nothing maps.
// False when ICU has no converter for the code page.
bool Narrow(UINT cp, std::wstring_view text, std::string* out);
// Widens with the Windows rules: a lead byte takes the byte after it (any but NUL) as its
// trail, and each pair or single byte the table lacks, a lead byte with no trail included,
// becomes one '?' and sets *hadInvalid (may be null). False when ICU has no converter for the
// code page.
bool Widen(UINT cp, std::string_view bytes, std::wstring* out, bool* hadInvalid);

}  // namespace plat::icuconv
