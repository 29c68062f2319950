// What the shell hand-over accepts, the same on every system.
#include "platform/shell.h"

namespace plat::shell {
namespace {

// Lowers only ASCII letters of text, so prefix must already be lower-case. A text shorter than the
// prefix fails.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::wstring& target) {
    const size_t rest = StartsWithNoCase(target, L"http://")    ? 7
                        : StartsWithNoCase(target, L"https://") ? 8
                                                                : 0;
    if (rest == 0 || target.size() == rest)
        return false;
    for (const wchar_t c : target) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

}  // namespace plat::shell
