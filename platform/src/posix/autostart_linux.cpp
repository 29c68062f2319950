/*
 * Mirrors the program's Run value as an XDG autostart desktop entry. IsAutostartValue picks out
 * that value, WriteAutostartEntry writes the entry file with an escaped Exec line, and
 * RemoveAutostartEntry deletes it. The folder is looked up from the environment at each call, so
 * writing and removing agree only while XDG_CONFIG_HOME and HOME stay the same.
 */
#include "platform/src/posix/autostart_linux.h"

#include <cstdlib>

#include "platform/errors.h"
#include "platform/fs.h"

namespace plat {
namespace posix {
namespace {

constexpr char kRunKey[] = "software\\microsoft\\windows\\currentversion\\run";
constexpr char kValueName[] = "brimla";
constexpr char kEntryName[] = "brimla.desktop";
constexpr char kAppName[] = "棱枫代理";

// The autostart folder, or "" when neither XDG_CONFIG_HOME nor HOME names one.
std::string AutostartDir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (config && config[0] == '/')
        return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/autostart";
    return std::string();
}

// The program as the one argument of an Exec key: quoted, with the quoting
// escapes, literal '%' doubled, then the escapes of a string value applied.
// False when the path holds a control character a string value cannot carry.
bool ExecLine(const std::string& program, std::string* out) {
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    out->clear();
    // For the path /a"b, the first loop yields "/a\"b" and this loop doubles the backslash, giving
    // "/a\\"b". A '%' becomes '%%' in the first loop and passes through here unchanged.
    for (const char c : quoted) {
        switch (c) {
            case '\\':
                *out += "\\\\";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\t':
                *out += "\\t";
                break;
            case '\r':
                *out += "\\r";
                break;
            default:
                // Newline, tab and carriage return are escaped above; any other control byte
                // cannot be written, so the whole line fails.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return false;
                *out += c;
        }
    }
    return true;
}

}  // namespace

bool IsAutostartValue(const std::string& hive, const std::string& lowerKey,
                      const std::string& lowerName) {
    // Exact matches only: the caller must pass the key and value name already lowered.
    return hive == "HKCU" && lowerKey == kRunKey && lowerName == kValueName;
}

DWORD WriteAutostartEntry(const std::string& program) {
    if (program.empty())
        return RemoveAutostartEntry();
    std::string exec;
    if (!ExecLine(program, &exec))
        return kErrorInvalidParameter;
    const std::string dir = AutostartDir();
    if (dir.empty())
        return kErrorPathNotFound;
    if (const DWORD error = fs::CreateDirs(fs::Path::FromNative(dir)); error != 0)
        return error == kErrorAlreadyExists ? kErrorPathNotFound : error;
    // The file name and Name value are fixed; only the Exec line depends on the program.
    const std::string text = std::string("[Desktop Entry]\nType=Application\nName=") + kAppName +
                             "\nExec=" + exec + "\nTerminal=false\n";
    return fs::WriteAll(fs::Path::FromNative(dir + "/" + kEntryName), text);
}

DWORD RemoveAutostartEntry() {
    const std::string dir = AutostartDir();
    if (dir.empty())
        return 0;
    const DWORD error = fs::DeleteFile(fs::Path::FromNative(dir + "/" + kEntryName));
    // A missing file or folder counts as success, so removing twice, or before any write, returns
    // 0.
    return error == kErrorFileNotFound || error == kErrorPathNotFound ? 0 : error;
}

}  // namespace posix
}  // namespace plat
