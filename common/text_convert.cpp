#include "common/text_convert.h"

#include <vector>

#include "platform/text.h"

namespace {

// Size query, then a conversion into a zero-filled buffer of that size; the two sizes must
// agree. The input is taken as NUL-terminated, so the size counts the terminator.
std::string Narrow(plat::UINT cp, const std::wstring& text) {
    const int size = plat::WideCharToMultiByte(cp, text.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    if (plat::WideCharToMultiByte(cp, text.c_str(), -1, buffer.data(), size) != size)
        return std::string();
    return std::string(buffer.data());
}

std::wstring Widen(plat::UINT cp, const std::string& bytes) {
    const int size = plat::MultiByteToWideChar(cp, 0, bytes.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    if (plat::MultiByteToWideChar(cp, 0, bytes.c_str(), -1, buffer.data(), size) != size)
        return std::wstring();
    return std::wstring(buffer.data());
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
