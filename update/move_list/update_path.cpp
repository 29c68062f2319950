#include "update/move_list/update_path.h"

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A part Windows would read as "." or "..", or as nothing.
bool IsDotsAndBlanks(std::wstring_view part) {
    for (const wchar_t c : part) {
        if (c != L'.' && c != L' ')
            return false;
    }
    return true;
}

}  // namespace

bool IsSafeUpdatePath(std::wstring_view path) {
    if (path.empty() || IsSeparator(path.front()))
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const wchar_t c = path[i];
            if (c == L':' || c < 0x20 || c == 0x7F)
                return false;
            if (!IsSeparator(c))
                continue;
        }
        const std::wstring_view part = path.substr(start, i - start);
        if (part.empty() || IsDotsAndBlanks(part))
            return false;
        start = i + 1;
    }
    return true;
}

std::wstring WithBackslashes(std::wstring_view path) {
    std::wstring out(path);
    for (wchar_t& c : out) {
        if (c == L'/')
            c = L'\\';
    }
    return out;
}
