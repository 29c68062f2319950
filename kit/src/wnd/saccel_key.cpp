/*
 * Parses text such as "Ctrl+Shift+F5" into modifier flags and one virtual key. The text is lowered
 * for ASCII, split on '+', and each part is trimmed of blanks before it sets a modifier or the
 * key; a later key part replaces an earlier one. Any unknown non-empty part makes the whole result
 * empty, and so does text with modifiers but no key.
 */
#include "kit/saccel_key.h"

#include <algorithm>
#include <string>

#include "kit/wtypes.h"
#include "platform/text.h"

namespace SOUI {

namespace {

// The virtual key of a key's name, each with its short form; 0 for no such name.
UINT NamedKey(const std::wstring& part) {
    // Long and short names are both accepted; keys with one common name repeat it in both columns.
    static const struct {
        const wchar_t* name;
        const wchar_t* shortName;
        UINT vk;
    } kKeys[] = {
        {L"enter", L"return", VK_RETURN}, {L"escape", L"esc", VK_ESCAPE},
        {L"tab", L"tab", VK_TAB},         {L"space", L"space", VK_SPACE},
        {L"backspace", L"back", VK_BACK}, {L"delete", L"del", VK_DELETE},
        {L"insert", L"ins", VK_INSERT},   {L"left", L"left", VK_LEFT},
        {L"right", L"right", VK_RIGHT},   {L"up", L"up", VK_UP},
        {L"down", L"down", VK_DOWN},      {L"pageup", L"pgup", VK_PRIOR},
        {L"pagedown", L"pgdn", VK_NEXT},  {L"home", L"home", VK_HOME},
        {L"end", L"end", VK_END},
    };
    for (const auto& key : kKeys)
        if (part == key.name || part == key.shortName)
            return key.vk;
    return 0;
}

}  // namespace

SAccelKey SAccelKey::Parse(const SStringW& text) {
    SAccelKey key;
    const std::wstring lower = plat::AsciiLower(text.str());
    size_t start = 0;
    // Using <= lets a trailing '+' yield one last empty part, which is skipped, e.g. "ctrl+" ends
    // with no key and so gives an empty result.
    while (start <= lower.size()) {
        const size_t plus = lower.find(L'+', start);
        std::wstring part =
            lower.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
        part.erase(0, part.find_first_not_of(L' '));
        // For an all-blank part find_last_not_of gives npos, and npos + 1 wraps to 0, so the part
        // becomes empty.
        part.erase(part.find_last_not_of(L' ') + 1);
        if (part == L"ctrl" || part == L"control") {
            key.mods |= kCtrl;
        } else if (part == L"shift") {
            key.mods |= kShift;
        } else if (part == L"alt") {
            key.mods |= kAlt;
        } else if (const UINT named = NamedKey(part)) {
            key.vk = named;
        } else if (part.size() >= 2 && part[0] == L'f' && part.size() <= 3 &&
                   std::all_of(part.begin() + 1, part.end(),
                               [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            // Only F1 to F12 set a key; "f0" or "f13" is accepted but sets nothing, so alone it
            // gives an empty result.
            const int n = std::stoi(part.substr(1));
            if (n >= 1 && n <= 12)
                key.vk = VK_F1 + static_cast<UINT>(n - 1);
        } else if (part.size() == 1 &&
                   ((part[0] >= L'a' && part[0] <= L'z') || (part[0] >= L'0' && part[0] <= L'9'))) {
            // Letters become their uppercase code and digits keep theirs, e.g. "a" gives 'A'.
            key.vk = static_cast<UINT>(part[0] >= L'a' ? part[0] - L'a' + L'A' : part[0]);
        } else if (!part.empty()) {
            return SAccelKey();
        }
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    // Modifiers alone, e.g. "ctrl+shift", give an empty key.
    if (key.vk == 0)
        return SAccelKey();
    return key;
}

}  // namespace SOUI
