#include "service/text_time.h"

#include <climits>
#include <ctime>
#include <cwchar>

#include "platform/errors.h"
#include "platform/http.h"
#include "platform/thread.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

void AppendEscape(SOUI::SStringW& out, unsigned unit) {
    // The seventh element stays zero and terminates the escape.
    wchar_t escape[7] = {L'\\', L'u', 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        escape[2 + i] = kHexDigits[(unit >> (12 - 4 * i)) & 0xF];
    }
    out += escape;
}

[[noreturn]] void ThrowInvalidArg() {
    throw plat::http::ComError(plat::kEInvalidArg, L"参数错误。");
}

bool ToLocal(int64_t time, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(time);
    // A time that does not fit time_t is rejected rather than cut short.
    if (static_cast<int64_t>(t) != time) {
        return false;
    }
    return plat::LocalTime(t, out);
}

SOUI::SStringW Format(int64_t time, const wchar_t* format) {
    std::tm local{};
    if (!ToLocal(time, &local)) {
        ThrowInvalidArg();
    }
    wchar_t buffer[128] = {};
    // wcsftime gives 0 when the text does not fit in 128 characters (or is empty). That case
    // returns an empty string instead of throwing.
    if (std::wcsftime(buffer, 128, format, &local) == 0) {
        return SOUI::SStringW();
    }
    return SOUI::SStringW(buffer);
}

}  // namespace

SOUI::SStringW EscapeUnicode(SOUI::SStringW text) {
    SOUI::SStringW result;
    for (const wchar_t ch : text.str()) {
        const auto value = static_cast<uint32_t>(ch);
        // A value above 0xFFFF is split into a surrogate pair: 0x1F600 gives v = 0xF600, then
        // 0xD83D and 0xDE00. Values past 0x10FFFF become 0xFFFD.
        if (value > 0xFFFF && value <= 0x10FFFF) {
            const uint32_t v = value - 0x10000;
            AppendEscape(result, 0xD800 + (v >> 10));
            AppendEscape(result, 0xDC00 + (v & 0x3FF));
        } else if (value > 0x10FFFF) {
            AppendEscape(result, 0xFFFD);
        } else {
            AppendEscape(result, value);
        }
    }
    return result;
}

std::vector<std::wstring> SplitByAny(std::wstring text, std::wstring delimiters) {
    std::vector<std::wstring> pieces;
    // Empty delimiters give no pieces at all, even for a non-empty text.
    if (delimiters.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find_first_of(delimiters, start);
        if (at == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        // Runs of delimiters, and delimiters at either end, produce no empty pieces: "a,,b" split
        // on "," gives "a" and "b".
        if (at > start) {
            pieces.push_back(text.substr(start, at - start));
        }
        start = at + 1;
    }
    return pieces;
}

bool TryParseDateTime(const std::wstring& text, int64_t* out) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // All six numbers must be read. The separators must match, but the fields are not
    // range-checked here.
    if (std::swscanf(text.c_str(), L"%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                     &second) != 6) {
        return false;
    }
    // year - 1900 and month - 1 must not overflow.
    if (year < INT_MIN + 1900 || month == INT_MIN) {
        return false;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies. mktime also normalizes
    // out-of-range fields, so month 13 rolls into the next year.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // A result of -1 is treated as failure, so the one time that maps to -1 is rejected too.
    if (t == static_cast<std::time_t>(-1)) {
        return false;
    }
    *out = static_cast<int64_t>(t);
    return true;
}

int64_t ParseDateTime(std::wstring text) {
    int64_t result = 0;
    if (!TryParseDateTime(text, &result)) {
        ThrowInvalidArg();
    }
    return result;
}

SOUI::SStringW FormatDateTimeQuoted(int64_t time) {
    // The same text as FormatDateTime, wrapped in single quotes.
    return Format(time, L"'%Y-%m-%d %H:%M:%S'");
}

SOUI::SStringW FormatDateTime(int64_t time) {
    return Format(time, L"%Y-%m-%d %H:%M:%S");
}
