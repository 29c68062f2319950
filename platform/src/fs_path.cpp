// Paths: wide or ANSI text to the file-system form (UTF-8, '/' separators).
#include "platform/fs.h"
#include "platform/text.h"

namespace plat {
namespace fs {
namespace {

// Backslashes become '/', so a\b and a/b name the same file.
std::string MapSeparators(std::string s) {
    for (auto& c : s) {
        if (c == '\\')
            c = '/';
    }
    return s;
}

// Examples: "/a/b/" gives "/a", "/a" gives "/" and "a" gives "."; both separator kinds count.
template <typename Char>
std::basic_string<Char> ParentText(std::basic_string_view<Char> path) {
    const auto separator = [](Char c) { return c == Char('/') || c == Char('\\'); };
    while (path.size() > 1 && separator(path.back()))
        path.remove_suffix(1);
    size_t end = path.size();
    while (end > 0 && !separator(path[end - 1]))
        --end;
    if (end == 0)
        return std::basic_string<Char>(1, Char('.'));
    return std::basic_string<Char>(path.substr(0, end == 1 ? 1 : end - 1));
}

}  // namespace

Path::Path(const std::wstring& path) : Path(std::wstring_view(path)) {}
Path::Path(std::wstring_view path) : m_native(MapSeparators(WideToUtf8(path))) {}
Path::Path(const wchar_t* path) : Path(std::wstring_view(path ? path : L"")) {}
// Narrow text is read in the ANSI code page and goes through wide text to UTF-8.
Path::Path(const std::string& path) : Path(FromCodePage(AnsiCp(), path)) {}
Path::Path(const char* path) : Path(std::string(path ? path : "")) {}

// Takes text already in file-system form and skips code page conversion; only the separators are
// mapped.
Path Path::FromNative(std::string_view native) {
    Path p;
    p.m_native = MapSeparators(std::string(native));
    return p;
}

std::string ParentOf(std::string_view path) {
    return ParentText(path);
}

std::wstring ParentOf(std::wstring_view path) {
    return ParentText(path);
}

std::wstring ExeDir() {
    const std::wstring exe = ExePath();
    const size_t sep = exe.find_last_of(L"/\\");
    if (sep == std::wstring::npos)
        return std::wstring();
    // Keeps the trailing separator; empty when the path has none.
    return exe.substr(0, sep + 1);
}

}  // namespace fs
}  // namespace plat
