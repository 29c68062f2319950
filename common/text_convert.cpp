#include "common/text_convert.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/text.h"

namespace {

// Every code page the program uses keeps ASCII as it is: such a text needs no conversion (a
// long one would cost a converter's buffers several times its size).
template <typename To, typename From>
bool AsciiOnly(const From& text, To* out) {
    const auto end = std::find(text.begin(), text.end(), typename From::value_type(0));
    if (!std::all_of(text.begin(), end,
                     [](auto c) { return static_cast<unsigned long>(c) < 0x80; }))
        return false;
    *out = To(text.begin(), end);  // made at once (assign would make it twice)
    return true;
}

// Size query, then a conversion into a zero-filled text of that size; the two sizes must agree.
// The input is taken as NUL-terminated, so the size counts the terminator, which is dropped
// with anything after a first NUL.
std::string Narrow(plat::UINT cp, const std::wstring& text) {
    std::string out;
    if (AsciiOnly(text, &out))
        return out;
    const int size = plat::WideCharToMultiByte(cp, text.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::string();
    out.assign(static_cast<size_t>(size), '\0');
    if (plat::WideCharToMultiByte(cp, text.c_str(), -1, out.data(), size) != size)
        return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::wstring Widen(plat::UINT cp, const std::string& bytes) {
    std::wstring out;
    if (AsciiOnly(bytes, &out))
        return out;
    const int size = plat::MultiByteToWideChar(cp, 0, bytes.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    out.assign(static_cast<size_t>(size), L'\0');
    if (plat::MultiByteToWideChar(cp, 0, bytes.c_str(), -1, out.data(), size) != size)
        return std::wstring();
    out.resize(std::wcslen(out.c_str()));
    return out;
}

}  // namespace

std::string WideToAnsi(std::wstring text) {
    return Narrow(plat::kCpOemCp, text);
}

std::wstring AnsiToWide(std::string text) {
    return Widen(plat::kCpAcp, text);
}

std::wstring CipherAnsiToWide(std::string bytes) {
    return Widen(plat::kCpAcp, bytes);
}

std::string WideToCipherAnsi(std::wstring text) {
    return Narrow(plat::kCpAcp, text);
}
