/*
 * Seals a password with the platform's data protection and writes the sealed bytes after a marker
 * as uppercase hexadecimal. Opening checks the marker, reads the digits back into bytes and
 * unprotects them. A stored value without the marker is handed back unchanged, so a password in
 * the clear still opens, and the caller is told to write it again.
 */
#include "core/saved_password.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/protect.h"
#include "platform/text.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// Each byte is read from two digits, high digit first, in either case. An odd length or any other
// character fails, so a cut or altered value opens to nothing.
bool FromHex(const std::wstring& text, std::vector<uint8_t>* out) {
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out->push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

}  // namespace

SStringW SealPassword(const SStringW& password) {
    const std::string utf8 = plat::WideToUtf8(password.str());
    const auto blob = plat::ProtectData(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    if (!blob)
        return SStringW();
    // Each byte becomes two digits, high half first: a byte of 0x3C becomes "3C".
    std::wstring text = kSealedPasswordMarker;
    for (const uint8_t byte : *blob) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return SStringW(text);
}

SStringW OpenSavedPassword(const SStringW& stored, bool* oldForm, SStringW* unopened) {
    SStringW ignored;
    SStringW& why = unopened ? *unopened : ignored;
    why.Empty();
    const std::wstring& text = stored.str();
    const std::wstring marker = kSealedPasswordMarker;
    // A text shorter than the marker only compares unequal here, so it takes the clear-text path.
    // An empty value is returned as it is and is not marked old.
    if (text.compare(0, marker.size(), marker) != 0) {
        *oldForm = !text.empty();
        return stored;
    }
    *oldForm = false;
    std::vector<uint8_t> blob;
    if (!FromHex(text.substr(marker.size()), &blob)) {
        why = L"加密数据不完整";
        return SStringW();
    }
    // UnprotectData's flag for sealing again becomes *oldForm when the data opens, so the caller
    // writes the value once more.
    bool sealAgain = false;
    plat::UnprotectError error;
    const auto plain = plat::UnprotectData(blob, &sealAgain, &error);
    if (!plain) {
        // The reason is picked in order: the key unreadable this run, then a platform error code,
        // then a failure with neither.
        if (error.keyUnavailable)
            why = L"数据保护密钥本次无法读取（密钥环未运行、已锁定或查询失败）";
        else if (error.code != 0)
            why.Format(L"无法解密（错误 0x%08X：数据已改动，或由其他用户加密，或该用户密码已重置）",
                       static_cast<unsigned>(error.code));
        else
            why = L"无法解密（数据已改动，或由其他用户或其他机器加密）";
        return SStringW();
    }
    *oldForm = sealAgain;
    return SStringW(plat::Utf8ToWide(std::string(plain->begin(), plain->end())));
}
