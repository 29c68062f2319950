// What the shell hand-over accepts, the same on every system.
#include "platform/shell.h"

namespace plat::shell {
namespace {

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

bool IsFullPath(const std::wstring& target) {
    for (const wchar_t c : target) {
        if (c < 0x20)
            return false;
    }
#ifdef _WIN32
    // A drive ("C:\" or "C:/") or a share ("\\server\share").
    const bool drive =
        target.size() >= 3 &&
        ((target[0] >= L'A' && target[0] <= L'Z') || (target[0] >= L'a' && target[0] <= L'z')) &&
        target[1] == L':' && (target[2] == L'\\' || target[2] == L'/');
    const bool share = target.size() > 2 && target[0] == L'\\' && target[1] == L'\\';
    return drive || share;
#else
    return !target.empty() && target[0] == L'/';
#endif
}

}  // namespace plat::shell
