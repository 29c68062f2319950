// Sets the process time zone (TZ) for a test and puts the old one back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

namespace servicetest {

class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        Set(ZoneText(zone));
    }
    ~LocalTimeZone() {
#ifdef _WIN32
        Set(m_old ? *m_old : std::string());
#else
        if (m_old) {
            Set(*m_old);
        } else {
            unsetenv("TZ");
            tzset();
        }
#endif
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
#ifdef _WIN32
    // The C runtime on Windows reads TZ as "name offset [summer name]" (hours west of UTC,
    // summer time by the US rules), not by zone names.
    static std::string ZoneText(const std::string& zone) {
        if (zone == "UTC")
            return "UTC0";
        if (zone == "Asia/Shanghai")
            return "CST-8";
        if (zone == "America/New_York")
            return "EST5EDT";
        throw std::invalid_argument("no TZ text for the zone " + zone);
    }
    // An empty value removes TZ: the zone is the system's again.
    static void Set(const std::string& text) {
        _putenv_s("TZ", text.c_str());
        _tzset();
    }
#else
    static std::string ZoneText(const std::string& zone) {
        return zone;
    }
    static void Set(const std::string& text) {
        setenv("TZ", text.c_str(), 1);
        tzset();
    }
#endif

    std::optional<std::string> m_old;
};

}  // namespace servicetest
