/*
 * Collects the Windows font files the raster target can load. The fonts folder comes from the
 * Windows directory; its .ttf, .ttc and .otf files are listed and sorted, then the machine's
 * registry font list is appended, with bare names resolved against that folder. Both steps work on
 * wide strings. WindowsSystemFonts then converts each path to UTF-8 and drops exact repeats, so a
 * path keeps the first place it appears.
 */
#include "sdl/system_fonts.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace SOUI {
namespace raster {

namespace {

// Converts in two passes, where the first call only measures the output. An empty input or a
// failed conversion gives an empty string.
std::string Utf8(const std::wstring& wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n,
                              nullptr, nullptr);
    return utf8;
}

constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Compares the text after the last dot in lower case, so "ARIAL.TTF" matches; a name without a dot
// never does.
bool IsFontFile(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return ext == L".ttf" || ext == L".ttc" || ext == L".otf";
}

std::wstring FontsFolder() {
    wchar_t windows[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Zero means the call failed, and MAX_PATH or more means the buffer was too small; both cases
    // use the usual folder.
    if (n == 0 || n >= MAX_PATH)
        return L"C:\\Windows\\Fonts\\";
    std::wstring folder(windows, n);
    // Adds the separator only when the returned path does not already end in one.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + L"Fonts\\";
}

std::vector<std::wstring> FolderFonts(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Subfolders are skipped, and each kept name gets the folder prefixed, so every entry is a
        // full path.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsFontFile(found.cFileName))
            names.push_back(folder + found.cFileName);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    // Sorting gives a fixed order that does not depend on how the directory enumerates.
    std::sort(names.begin(), names.end());
    return names;
}

void RegisteredFonts(HKEY root, const std::wstring& folder, std::vector<std::wstring>* out) {
    HKEY key = nullptr;
    // A key that is missing or cannot be opened adds nothing.
    if (::RegOpenKeyExW(root, kFontsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        // Both lengths are reset on each pass because RegEnumValueW overwrites them with what it
        // stored. A name or value too long for these buffers returns a non-success code and is
        // skipped.
        DWORD nameLength = 512;
        wchar_t data[MAX_PATH + 1] = {};
        // One wchar_t is held back, so the zero-filled buffer always ends in a terminator even
        // when the stored data has none.
        DWORD bytes = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG rc = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &bytes);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // Bounded by the returned byte count, the text stops at the first terminator inside the
        // stored data.
        std::wstring file(data, wcsnlen(data, bytes / sizeof(wchar_t)));
        if (!IsFontFile(file))
            continue;
        // A value with no backslash is a bare name, so "arial.ttf" becomes folder + "arial.ttf"; a
        // value with a backslash is kept as written.
        if (file.find(L'\\') == std::wstring::npos)
            file = folder + file;
        out->push_back(file);
    }
    ::RegCloseKey(key);
}

}  // namespace

SSystemFonts WindowsSystemFonts() {
    const std::wstring folder = FontsFolder();
    std::vector<std::wstring> files = FolderFonts(folder);
    // The machine's list only: the user's (fonts installed for one user, in a folder of theirs)
    // is for any process of the user to write, and this program runs with administrator rights.
    RegisteredFonts(HKEY_LOCAL_MACHINE, folder, &files);
    SSystemFonts fonts;
    fonts.folder = Utf8(folder);
    for (const std::wstring& file : files) {
        std::string utf8 = Utf8(file);
        // Uses exact string comparison after conversion, so a registry path equal to a folder
        // entry keeps the folder entry's earlier place.
        if (std::find(fonts.files.begin(), fonts.files.end(), utf8) == fonts.files.end())
            fonts.files.push_back(std::move(utf8));
    }
    return fonts;
}

}  // namespace raster
}  // namespace SOUI
