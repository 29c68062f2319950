/*
 * Builds the update's addresses and download session from the host setting and service.ini: the
 * list address, the CA file's full path, the session with the update agent and CA file, and each
 * listed file's percent-encoded address. StartsWithNoCase underlies the scheme checks.
 */
#include "update/update_source.h"

#include <cwctype>

#include "common/app_info.h"
#include "common/service_settings.h"
#include "platform/text.h"

namespace {

// Only the text is lowered, so the prefix must be given in lower case; text shorter than the
// prefix fails.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() || static_cast<wchar_t>(std::towlower(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

SOUI::SStringW UpdateListUrl(const std::wstring& hostSetting) {
    std::wstring base = hostSetting;
    if (!StartsWithNoCase(base, L"https://") && !StartsWithNoCase(base, L"http://"))
        base = L"https://" + base;
    while (!base.empty() && base.back() == L'/')
        base.pop_back();
    return SOUI::SStringW((base + kUpdateListPath).c_str());
}

std::wstring UpdateCaFile() {
    const std::wstring& file = GetServiceSettings().updateCaFile;
    // Empty (system store), a leading slash or backslash, or a drive letter ("C:...") is returned
    // unchanged; anything else is joined to the program folder.
    if (file.empty() || file.front() == L'/' || file.front() == L'\\' ||
        (file.size() > 1 && file[1] == L':'))
        return file;
    return std::wstring(GetExeDirectory().c_str()) + L"\\" + file;
}

plat::DWORD OpenUpdateSession(plat::inet::Session* session) {
    if (const plat::DWORD e = session->Open(kUpdateAgent))
        return e;
    // Reached only when Open succeeded; the CA file is set even when empty.
    session->SetCaFile(UpdateCaFile());
    return 0;
}

std::wstring UpdateFileUrl(const std::wstring& baseUrl, const std::wstring& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring url = baseUrl;
    // Works on UTF-8 bytes, so "a b" gives "a%20b" and each byte of a multi-byte character gets
    // its own escape.
    for (const unsigned char c : plat::WideToUtf8(path)) {
        if (c == '\\' || c == '/') {
            url += L'/';
        } else if (IsUnreserved(c)) {
            url += static_cast<wchar_t>(c);
        } else {
            url += L'%';
            // High nibble first, then low, as upper-case hex: byte 0x2F would give "%2F".
            url += static_cast<wchar_t>(kHex[c >> 4]);
            url += static_cast<wchar_t>(kHex[c & 0x0F]);
        }
    }
    return url;
}

bool IsHttpsUrl(const std::wstring& url) {
    return StartsWithNoCase(url, L"https://") && url.size() > 8;
}
