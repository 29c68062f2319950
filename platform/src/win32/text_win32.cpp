// Code pages through WideCharToMultiByte / MultiByteToWideChar. wchar_t is UTF-16 here.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include <cstdlib>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"

namespace plat {

// The system's code pages, as every Windows call that takes or gives ANSI text uses them (the
// profile functions, GetAdaptersInfo, GetModuleFileNameA): the configuration's numbers are
// the simulated system's and do not apply here.
UINT OemCp() {
    return ::GetOEMCP();
}

UINT AnsiCp() {
    return ::GetACP();
}

// Only the two symbolic pages are mapped, to the system's ANSI and OEM pages; every other number,
// UTF-8 included, passes through unchanged.
UINT ResolveCodePage(UINT cp) {
    if (cp == kCpAcp)
        return AnsiCp();
    if (cp == kCpOemCp)
        return OemCp();
    return cp;
}

// A result of 0 is failure; only then is the system's error stored, otherwise 0. A null error is
// allowed. With dstSize 0 the call returns the size needed.
int WideCharToMultiByte(UINT cp, const wchar_t* src, int srcLen, char* dst, int dstSize,
                        DWORD* error) {
    const int n =
        ::WideCharToMultiByte(ResolveCodePage(cp), 0, src, srcLen, dst, dstSize, nullptr, nullptr);
    if (error)
        *error = n == 0 ? ::GetLastError() : 0;
    return n;
}

int MultiByteToWideChar(UINT cp, DWORD flags, const char* src, int srcLen, wchar_t* dst,
                        int dstSize, DWORD* error) {
    const int n = ::MultiByteToWideChar(ResolveCodePage(cp), flags, src, srcLen, dst, dstSize);
    if (error)
        *error = n == 0 ? ::GetLastError() : 0;
    return n;
}

std::string ToCodePage(UINT cp, std::wstring_view text) {
    const UINT page = ResolveCodePage(cp);
    // Empty input and an unknown page both give an empty result, so callers cannot tell failure
    // from empty text.
    if (text.empty() || !::IsValidCodePage(page))
        return std::string();
    const int len = static_cast<int>(text.size());
    // Two passes: a first call with no buffer measures, then a second fills exactly need bytes.
    // The length is given explicitly, so no terminating zero is counted.
    const int need = ::WideCharToMultiByte(page, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    std::string out(need > 0 ? need : 0, '\0');
    if (need > 0)
        ::WideCharToMultiByte(page, 0, text.data(), len, out.data(), need, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(UINT cp, std::string_view bytes) {
    const UINT page = ResolveCodePage(cp);
    if (bytes.empty() || !::IsValidCodePage(page))
        return std::wstring();
    const int len = static_cast<int>(bytes.size());
    // Same two passes as ToCodePage. A failed measure (need 0) yields an empty string.
    const int need = ::MultiByteToWideChar(page, 0, bytes.data(), len, nullptr, 0);
    std::wstring out(need > 0 ? need : 0, L'\0');
    if (need > 0)
        ::MultiByteToWideChar(page, 0, bytes.data(), len, out.data(), need);
    return out;
}

std::wstring Utf8ToWide(std::string_view bytes) {
    return FromCodePage(kCpUtf8, bytes);
}

std::string WideToUtf8(std::wstring_view text) {
    return ToCodePage(kCpUtf8, text);
}

// Empty input counts as valid. With MB_ERR_INVALID_CHARS the measuring call returns 0 on any
// malformed sequence, so a positive count means every byte decoded.
bool IsValidUtf8(std::string_view bytes) {
    if (bytes.empty())
        return true;
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                 static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

namespace {

// UTF-16 units with every lone surrogate replaced by U+FFFD.
template <typename Out, typename In>
Out PairedSurrogates(In units) {
    Out out;
    out.reserve(units.size());
    // A high surrogate followed by a low one is kept as a pair and i skips the low one: D83D DE00
    // stays as is, D83D 0041 becomes FFFD 0041, and a lone DE00 becomes FFFD.
    for (size_t i = 0; i < units.size(); ++i) {
        const auto u = static_cast<uint16_t>(units[i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && i + 1 < units.size()) {
            const auto next = static_cast<uint16_t>(units[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.push_back(static_cast<typename Out::value_type>(u));
                out.push_back(static_cast<typename Out::value_type>(next));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<typename Out::value_type>(high || low ? 0xFFFD : u));
    }
    return out;
}

}  // namespace

// wchar_t and char16_t are both UTF-16 units here, so repairing surrogates is the only change.
std::u16string ToUtf16(std::wstring_view text) {
    return PairedSurrogates<std::u16string>(text);
}

std::wstring FromUtf16(std::u16string_view units) {
    return PairedSurrogates<std::wstring>(units);
}

void AppendUtf8ToWide(std::string_view bytes, std::wstring* out) {
    *out += Utf8ToWide(bytes);
}

void AppendUtf16ToWide(std::u16string_view units, std::wstring* out) {
    *out += FromUtf16(units);
}

// StrToIntExW needs a zero-ended string, hence the copy. With STIF_SUPPORT_HEX, "0x1A" gives 26
// and "42" gives 42; on failure *out is set to 0.
bool ParseIntHexOrDec(std::wstring_view text, int* out) {
    const std::wstring zeroEnded(text);
    int value = 0;
    const bool ok = ::StrToIntExW(zeroEnded.c_str(), STIF_SUPPORT_HEX, &value) != FALSE;
    *out = ok ? value : 0;
    return ok;
}

// _wtoi returns 0 for text with no leading number, and the copy supplies the terminating zero it
// needs.
int WToI(std::wstring_view text) {
    return ::_wtoi(std::wstring(text).c_str());
}

namespace win32 {

std::wstring Wide(std::string_view utf8) {
    return Utf8ToWide(utf8);
}

std::string Utf8(std::wstring_view wide) {
    return WideToUtf8(wide);
}

}  // namespace win32
}  // namespace plat
