#include "kit/saccel_key.h"

#include <algorithm>
#include <string>

#include "kit/wtypes.h"
#include "platform/text.h"

namespace SOUI {

SAccelKey SAccelKey::Parse(const SStringW& text) {
    SAccelKey key;
    const std::wstring lower = plat::AsciiLower(text.str());
    size_t start = 0;
    while (start <= lower.size()) {
        const size_t plus = lower.find(L'+', start);
        std::wstring part =
            lower.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
        part.erase(0, part.find_first_not_of(L' '));
        part.erase(part.find_last_not_of(L' ') + 1);
        if (part == L"ctrl" || part == L"control") {
            key.mods |= kCtrl;
        } else if (part == L"shift") {
            key.mods |= kShift;
        } else if (part == L"alt") {
            key.mods |= kAlt;
        } else if (part == L"enter" || part == L"return") {
            key.vk = VK_RETURN;
        } else if (part == L"esc" || part == L"escape") {
            key.vk = VK_ESCAPE;
        } else if (part == L"tab") {
            key.vk = VK_TAB;
        } else if (part == L"space") {
            key.vk = VK_SPACE;
        } else if (part == L"back" || part == L"backspace") {
            key.vk = VK_BACK;
        } else if (part == L"del" || part == L"delete") {
            key.vk = VK_DELETE;
        } else if (part == L"ins" || part == L"insert") {
            key.vk = VK_INSERT;
        } else if (part == L"left") {
            key.vk = VK_LEFT;
        } else if (part == L"right") {
            key.vk = VK_RIGHT;
        } else if (part == L"up") {
            key.vk = VK_UP;
        } else if (part == L"down") {
            key.vk = VK_DOWN;
        } else if (part == L"pgup" || part == L"pageup") {
            key.vk = VK_PRIOR;
        } else if (part == L"pgdn" || part == L"pagedown") {
            key.vk = VK_NEXT;
        } else if (part == L"home") {
            key.vk = VK_HOME;
        } else if (part == L"end") {
            key.vk = VK_END;
        } else if (part.size() >= 2 && part[0] == L'f' && part.size() <= 3 &&
                   std::all_of(part.begin() + 1, part.end(),
                               [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            const int n = std::stoi(part.substr(1));
            if (n >= 1 && n <= 12)
                key.vk = VK_F1 + static_cast<UINT>(n - 1);
        } else if (part.size() == 1 &&
                   ((part[0] >= L'a' && part[0] <= L'z') || (part[0] >= L'0' && part[0] <= L'9'))) {
            key.vk = static_cast<UINT>(part[0] >= L'a' ? part[0] - L'a' + L'A' : part[0]);
        } else if (!part.empty()) {
            return SAccelKey();
        }
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    if (key.vk == 0)
        return SAccelKey();
    return key;
}

}  // namespace SOUI
