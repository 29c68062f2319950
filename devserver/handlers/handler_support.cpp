#include "devserver/handlers/handler_support.h"

#include <algorithm>
#include <cctype>

#include "devserver/data_set.h"
#include "platform/text.h"

namespace devserver {

HttpReply BadRequest(const std::string& msg) {
    return ServiceReply(400, msg);
}

HttpReply NotLoggedIn() {
    return ServiceReply(401, "登录已失效，请重新登录");
}

std::optional<Session> SessionFor(const FormReader& form, const ServiceState& state) {
    const std::string token = form.Plain("token");
    // An absent or empty token never reaches FindSession.
    if (token.empty())
        return std::nullopt;
    return state.FindSession(token);
}

FormReader ReadForm(const HttpRequest& request, const ServiceState& state) {
    return FormReader(ParseForm(request.body), state.Codec());
}

std::string FormatServiceTime(std::time_t time) {
    std::tm tm{};
    localtime_r(&time, &tm);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

std::string ExtendExpiry(const std::string& expireTime, int days) {
    const std::time_t now = std::time(nullptr);
    std::time_t from = now;
    // An expiry that fails to parse, such as the empty text Register passes, or that has already
    // passed counts from now. A future expiry is extended from its own date.
    if (!ParseServiceTime(expireTime, &from) || from < now)
        from = now;
    std::tm tm{};
    // The days are added to tm_mday and mktime normalises the result, so Jan 30 plus 3 days
    // becomes Feb 2.
    localtime_r(&from, &tm);
    tm.tm_mday += days;  // calendar days, whatever daylight saving does
    // A tm_isdst of -1 lets mktime decide daylight saving for the new date instead of reusing the
    // old one.
    tm.tm_isdst = -1;
    return FormatServiceTime(std::mktime(&tm));
}

bool IsPhoneNumber(const std::string& phone) {
    // The number must be exactly 11 bytes, start with '1' and hold only ASCII digits.
    if (phone.size() != 11 || phone[0] != '1')
        return false;
    for (const char c : phone) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string DecodeEscapes(const std::string& text) {
    std::u16string units;
    std::string out;
    const auto flush = [&] {
        if (!units.empty()) {
            out += plat::WideToUtf8(plat::FromUtf16(units));
            units.clear();
        }
    };
    // Consecutive escapes collect in units and are converted together, so a surrogate pair written
    // as two escapes becomes one character. Any other byte flushes them first.
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\\u") == 0 && i + 6 <= text.size()) {
            const std::string hex = text.substr(i + 2, 4);
            if (std::all_of(hex.begin(), hex.end(),
                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                units.push_back(static_cast<char16_t>(std::stoi(hex, nullptr, 16)));
                i += 6;
                continue;
            }
        }
        flush();
        out.push_back(text[i++]);
    }
    flush();
    return out;
}

}  // namespace devserver
