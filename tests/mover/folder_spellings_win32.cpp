/*
 * Builds the other spellings of a folder for each platform: on Windows from the path with
 * backslashes, its ASCII letters uppercased and the system's short name; on Linux from its UTF-8
 * text and a directory link made in outer.
 */
#include "folder_spellings.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

std::vector<std::wstring> OtherSpellings(const std::filesystem::path& folder,
                                         const std::filesystem::path&) {
    std::wstring path = folder.wstring();
    std::replace(path.begin(), path.end(), L'/', L'\\');
    std::wstring upper = path;
    for (wchar_t& c : upper)
        c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    // The short name ("" when the system gives none, which no lock can be named from).
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD n = ::GetShortPathNameW(path.c_str(), shortName.data(), MAX_PATH);
    // A result of 0 (failure) or of MAX_PATH and above (buffer too small) leaves the name empty,
    // and the list then holds an empty spelling.
    shortName.resize(n > 0 && n < MAX_PATH ? n : 0);
    return {upper + L"\\", L"\\\\?\\" + path + L"\\", path + L"\\\\", path + L"\\.\\",
            shortName.empty() ? shortName : shortName + L"\\"};
}

#else
#include "platform/text.h"

std::vector<std::wstring> OtherSpellings(const std::filesystem::path& folder,
                                         const std::filesystem::path& outer) {
    // Throws when "link" already exists in outer, so one call per outer folder.
    std::filesystem::create_directory_symlink(folder, outer / "link");
    const std::wstring path = plat::Utf8ToWide(folder.string());
    return {path + L"//", path + L"/./", path + L"/../" + folder.filename().wstring() + L"/",
            plat::Utf8ToWide((outer / "link").string() + "/")};
}

#endif
