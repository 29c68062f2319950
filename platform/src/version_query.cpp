/*
 * Answers a version-resource string query of the form "\StringFileInfo\<translation>\<name>" from
 * the strings already held in a FileVersionInfo. The prefix and the name compare case-blind in
 * ASCII, while the translation must be exactly eight hexadecimal digits and match an entry's
 * number exactly.
 */
#include <string>

#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {
namespace {

// Version keys are ASCII names.
bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    return AsciiLower(a) == AsciiLower(b);
}

// "<8 hexadecimal digits>" -> the number; false for anything else.
bool ParseTranslation(const std::wstring& text, DWORD* translation) {
    if (text.size() != 8)
        return false;
    DWORD value = 0;
    // Eight digits fill exactly 32 bits, so nothing overflows: "040904B0" gives 0x040904B0.
    for (const wchar_t lower : AsciiLower(text)) {
        if (lower >= L'0' && lower <= L'9')
            value = value << 4 | static_cast<DWORD>(lower - L'0');
        else if (lower >= L'a' && lower <= L'f')
            value = value << 4 | static_cast<DWORD>(lower - L'a' + 10);
        else
            return false;
    }
    *translation = value;
    return true;
}

}  // namespace

bool VerQueryString(const FileVersionInfo& info, const std::wstring& subBlock,
                    std::wstring* value) {
    static const std::wstring kPrefix = L"\\StringFileInfo\\";
    // A path that is only the prefix, with nothing after it, is refused.
    if (subBlock.size() <= kPrefix.size() ||
        !SameNoCase(subBlock.substr(0, kPrefix.size()), kPrefix))
        return false;
    const std::wstring rest = subBlock.substr(kPrefix.size());
    const size_t cut = rest.find(L'\\');
    DWORD translation = 0;
    // Without a backslash after the translation there is no name, so "\StringFileInfo\040904b0"
    // alone fails.
    if (cut == std::wstring::npos || !ParseTranslation(rest.substr(0, cut), &translation))
        return false;
    // The name is everything after the first backslash, further backslashes included.
    const std::wstring name = rest.substr(cut + 1);
    for (const VersionString& entry : info.strings) {
        // The first entry matching both translation and name wins.
        if (entry.translation == translation && SameNoCase(entry.name, name)) {
            // A null value still reports whether the string exists.
            if (value)
                *value = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace plat
