// UTF-8 text to and from the kit's wide strings.
#pragma once

#include <string>

#include "kit/sstring.h"
#include "platform/text.h"

namespace SOUI {

// Null reads as empty text.
inline SStringW Wide(const char* utf8) {
    return SStringW(plat::Utf8ToWide(utf8 ? utf8 : ""));
}

inline std::string Utf8(const SStringW& text) {
    return plat::WideToUtf8(text.str());
}

}  // namespace SOUI
