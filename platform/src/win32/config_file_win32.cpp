// The configuration file on Windows, where the cross-build has no JSON library: a reader of
// the one flat object the file holds (strings, numbers, true and false).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/config.h"

namespace plat {
namespace {

// A cursor m_at over m_text: every helper looks at the character under it and moves past only what
// it accepts, and Parse calls them in the order the grammar wants.
class FlatObject {
public:
    explicit FlatObject(std::string text) : m_text(std::move(text)) {}

    // Reads every member; false for anything that is not one flat object.
    bool Parse(std::map<std::string, std::string>* members) {
        Blank();
        if (!Take('{'))
            return false;
        Blank();
        // "{ }" is a valid file with no members.
        if (Take('}'))
            return End();
        for (;;) {
            std::string key;
            std::string value;
            Blank();
            if (!String(&key))
                return false;
            Blank();
            if (!Take(':'))
                return false;
            Blank();
            if (!Value(&value))
                return false;
            (*members)[key] = value;
            Blank();
            if (Take('}'))
                return End();
            // A trailing comma is refused: in "{"a":1,}" the next turn of the loop needs a string
            // but finds the closing brace.
            if (!Take(','))
                return false;
        }
    }

private:
    // Anything but blanks after the closing brace makes the whole file invalid.
    bool End() {
        Blank();
        return m_at == m_text.size();
    }
    void Blank() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool Take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Appends to out, so callers pass an empty string; it fails when the closing quote never
    // comes. Example: the two characters backslash and "n" match index 5 of from, and to[5] is a
    // newline.
    bool String(std::string* out) {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            const char* from = "\"\\/bfnrt";
            const char* to = "\"\\/\b\f\n\r\t";
            const char* found = std::strchr(from, e);
            // The !e test is needed because strchr also matches the terminating zero, which would
            // point found past the last escape.
            if (!found || !e)
                return false;  // \u escapes are not needed by any setting
            out->push_back(to[found - from]);
        }
        return false;
    }
    // A bare value is any run of letters, digits, '+', '-' and '.', so true, 12 and 1e5 are all
    // kept as text; an empty run, such as at '[', fails.
    bool Value(std::string* out) {
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return String(out);
        const size_t start = m_at;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) ||
                                        std::strchr("+-.", m_text[m_at])))
            ++m_at;
        *out = m_text.substr(start, m_at - start);
        return !out->empty();
    }

    std::string m_text;
    size_t m_at = 0;
};

}  // namespace

// Returns false with *out unchanged when the file is missing or invalid; otherwise only the keys
// the file holds replace fields, and *out is written once at the end.
bool LoadConfigFile(const std::string& path, PlatformConfig* out) {
    // By its wide name: a program folder's path need not fit the ANSI code page.
    std::ifstream in(win32::Wide(path).c_str(), std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> m;
    if (!FlatObject(text.str()).Parse(&m))
        return false;

    PlatformConfig cfg = *out;
    auto has = [&](const char* key) { return m.count(key) != 0; };
    if (has("simDir"))
        cfg.simDir = m["simDir"];
    if (has("exePathOverride"))
        cfg.exePathOverride = m["exePathOverride"];
    // A value that is not a number, such as "abc", gives 0.
    if (has("oemCp"))
        cfg.oemCp = static_cast<UINT>(std::strtoul(m["oemCp"].c_str(), nullptr, 10));
    if (has("ansiCp"))
        cfg.ansiCp = static_cast<UINT>(std::strtoul(m["ansiCp"].c_str(), nullptr, 10));
    if (has("windowsVersion"))
        cfg.windowsVersion = m["windowsVersion"];
    if (has("timeScale"))
        cfg.timeScale = std::strtod(m["timeScale"].c_str(), nullptr);
    if (has("networkFloorMs"))
        cfg.networkFloorMs =
            static_cast<DWORD>(std::strtoul(m["networkFloorMs"].c_str(), nullptr, 10));
    // Only the exact text true counts, so "True" or 1 gives false; a quoted "true" counts as well.
    if (has("elevated"))
        cfg.elevated = m["elevated"] == "true";
    if (has("cpuidEdx1"))
        cfg.cpuidEdx1 = std::strtoll(m["cpuidEdx1"].c_str(), nullptr, 10);
    if (has("driverChannel"))
        cfg.driverChannel = m["driverChannel"];
    if (has("dnsServers"))
        cfg.dnsServers = m["dnsServers"];
    if (has("hostsFile"))
        cfg.hostsFile = m["hostsFile"];
    if (has("skipDesktopShell"))
        cfg.skipDesktopShell = m["skipDesktopShell"] == "true";
    if (has("holdDesktopShell"))
        cfg.holdDesktopShell = m["holdDesktopShell"] == "true";
    // A zero, negative or NaN scale, whether from the file or already in *out, becomes 1.0.
    if (!(cfg.timeScale > 0))
        cfg.timeScale = 1.0;
    *out = cfg;
    return true;
}

}  // namespace plat
