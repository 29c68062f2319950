/*
 * Converts reply bytes to wide text and request values to scrambled hexadecimal. The helpers in
 * the anonymous namespace cut bytes at their first zero byte and widen them either as UTF-8 or
 * through AnsiToWide. DecodeUnicodeEscapesIn uses them for each plain run between escapes, while
 * it gathers escape units that follow one another in a UTF-16 buffer. Utf8ToWide calls the
 * platform converter twice, once to get the size and once to fill the buffer.
 */
#include "service/text_chain.h"

#include <stdexcept>

#include "common/hex_digit.h"
#include "common/scrambler.h"
#include "common/text_convert.h"
#include "platform/text.h"

namespace {

// The bytes up to the first zero byte.
std::string_view UpToZero(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::wstring Widen(std::string_view bytes, plat::UINT codePage) {
    const std::string_view piece = UpToZero(bytes);
    if (codePage == plat::kCpUtf8)
        return plat::Utf8ToWide(piece);
    return AnsiToWide(std::string(piece));
}

void AppendWidened(std::string_view bytes, plat::UINT codePage, std::wstring& out) {
    const std::string_view piece = UpToZero(bytes);
    if (codePage == plat::kCpUtf8)
        plat::AppendUtf8ToWide(piece, &out);
    else
        out += AnsiToWide(std::string(piece));
}

// The unit of a full escape at `at` ("\u" and four hex digits), or -1.
int EscapeUnit(std::string_view text, size_t at) {
    if (at + 6 > text.size())
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

std::wstring Utf8ToWide(const char* text) {
    if (!text)
        throw std::runtime_error("Error in conversion.");
    plat::DWORD error = 0;
    // A length of -1 makes the converter read up to and including the terminator, so the size
    // counts it.
    const int size = plat::MultiByteToWideChar(plat::kCpUtf8, 0, text, -1, nullptr, 0, &error);
    if (size == 0) {
        throw std::runtime_error(error == 1113 ? "Invalid UTF-8 sequence."
                                               : "Error in conversion.");
    }
    std::wstring buffer(static_cast<size_t>(size), L'\0');
    if (plat::MultiByteToWideChar(plat::kCpUtf8, 0, text, -1, buffer.data(), size, &error) != size)
        throw std::runtime_error("La falla!");
    // Building from c_str drops the terminator that the buffer holds.
    return std::wstring(buffer.c_str());
}

std::wstring AnsiToWString(std::string text) {
    return Widen(text, plat::kCpAcp);
}

std::wstring DecodeUnicodeEscapesIn(std::string_view text, plat::UINT codePage) {
    // Every full escape gives at most one character and every other byte at most one, so the
    // text is sized once.
    size_t escapes = 0;
    // Each full escape adds 4 to `at`, and the loop adds 2 more, so the search resumes just past
    // its six bytes.
    for (size_t at = text.find("\\u"); at != std::string_view::npos;
         at = text.find("\\u", at + 2)) {
        if (EscapeUnit(text, at) >= 0) {
            ++escapes;
            at += 4;
        }
    }
    std::wstring out;
    // Each escape is six bytes and gives at most one character, which is why 5 is subtracted per
    // escape.
    out.reserve(text.size() - 5 * escapes);
    std::u16string units;  // escapes in a row, joined as UTF-16 when the run ends
    const auto flush = [&] {
        if (!units.empty()) {
            plat::AppendUtf16ToWide(units, &out);
            units.clear();
        }
    };
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = text.find("\\u", pos);
        if (at == std::string_view::npos) {
            flush();
            AppendWidened(text.substr(pos), codePage, out);
            break;
        }
        if (at > pos) {
            flush();
            AppendWidened(text.substr(pos, at - pos), codePage, out);
            pos = at;
            continue;
        }
        const int unit = EscapeUnit(text, pos);
        if (unit < 0) {
            flush();
            out += L"\\u";
            pos += 2;
            continue;
        }
        if (unit != 0)
            units.push_back(static_cast<char16_t>(unit));
        pos += 6;
    }
    flush();
    return out;
}

std::wstring DecodeUnicodeEscapes(std::string text) {
    return DecodeUnicodeEscapesIn(text, plat::kCpAcp);
}

SOUI::SStringW EncodeParamW(std::wstring text, std::string key) {
    // The wide text is narrowed with WideToAnsi, scrambled with the key by XorHexEncode, and the
    // result is widened back.
    const std::string bytes = WideToAnsi(std::move(text));
    return SOUI::SStringW(AnsiToWide(XorHexEncode(std::move(key), bytes)).c_str());
}
