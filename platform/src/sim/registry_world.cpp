/*
 * Stores the simulated registry as JSON: each hive is an object keyed by the key's lowercased,
 * backslash-joined path, and each entry holds the name as first spelled, a volatile flag and a
 * values object. Hives seeds a few standard keys the first time a file is used. Paths from callers
 * are split and lowered before lookup, so every comparison ignores case, and "below" means a
 * prefix followed by a backslash. The same file carries a "deny" list and a "withhold" map that
 * the access checks read.
 */
#include "platform/src/sim/registry_world.h"

#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simreg {
namespace {

Json::Value NewKey(const std::string& name, bool isVolatile) {
    Json::Value key(Json::objectValue);
    key["name"] = name;
    key["volatile"] = isVolatile;
    key["values"] = Json::Value(Json::objectValue);
    return key;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // Both separators are accepted, and the appended one flushes the last part; empty parts are
    // dropped.
    for (const char c : path + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

void Seed(Json::Value& file) {
    bool created = false;
    // CreatePath makes every missing ancestor too, so each level of these paths exists afterwards.
    CreatePath(file, "HKLM", SplitPath("SYSTEM\\CurrentControlSet\\Services\\Rasman\\Parameters"),
               false, &created);
    CreatePath(file, "HKCU", SplitPath("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"), false,
               &created);
    file["seeded"] = true;
}

bool IsBelow(const std::string& lowerPath, const std::string& ancestor) {
    // An empty ancestor is the hive root, which every non-empty path is below.
    if (ancestor.empty())
        return !lowerPath.empty();
    // The backslash check keeps "ab" from counting as below "a", while "a\\b" does.
    return lowerPath.size() > ancestor.size() &&
           lowerPath.compare(0, ancestor.size(), ancestor) == 0 &&
           lowerPath[ancestor.size()] == '\\';
}

}  // namespace

Json::Value& Hives(Json::Value& file) {
    // Seeding sets the flag, so it runs once per file.
    if (!file["seeded"].asBool())
        Seed(file);
    return file;
}

bool ParseKeyPath(const std::wstring& text, std::string* hive, std::vector<std::string>* parts) {
    std::vector<std::string> all = SplitPath(simutil::ToUtf8(text));
    if (all.empty())
        return false;
    const std::string root = simutil::LowerA(all[0]);
    // Only the root is matched case-insensitively; "HKEY_LOCAL_MACHINE\\Software\\X" gives HKLM
    // and {"Software", "X"}, kept as spelled.
    if (root == "hklm" || root == "hkey_local_machine") {
        *hive = "HKLM";
    } else if (root == "hkcu" || root == "hkey_current_user") {
        *hive = "HKCU";
    } else {
        return false;
    }
    parts->assign(all.begin() + 1, all.end());
    return true;
}

std::string JoinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty())
            out += '\\';
        out += part;
    }
    return out;
}

std::string LowerPath(const std::string& path) {
    // Lowering through wide characters lets letters outside ASCII fold too.
    return simutil::ToUtf8(simutil::LowerW(simutil::FromUtf8(path)));
}

bool KeyExists(const Json::Value& file, const std::string& hive, const std::string& lowerPath) {
    // The hive's own key, the empty path, always exists.
    return lowerPath.empty() || file[hive].isMember(lowerPath);
}

DWORD WithheldRights(const Json::Value& file, const std::string& hive,
                     const std::string& lowerPath) {
    // Entries are looked up as "HKLM" or "HKLM\\" plus the lowercased path, so the map's keys have
    // to be written that way to match.
    const std::string entry = lowerPath.empty() ? hive : hive + "\\" + lowerPath;
    return file["withhold"].isObject() ? file["withhold"][entry].asUInt() : 0;
}

bool IsDenied(const Json::Value& file, const std::string& hive, const std::string& lowerPath) {
    for (const Json::Value& entry : file["deny"]) {
        const std::string text = entry.asString();
        const size_t slash = text.find('\\');
        const std::string deniedHive = text.substr(0, slash);
        // An entry with no backslash denies the whole hive; the path part is compared as stored,
        // so only lowercase entries can match, while the hive name must match exactly.
        const std::string deniedPath = slash == std::string::npos ? "" : text.substr(slash + 1);
        if (deniedHive != hive)
            continue;
        if (deniedPath == lowerPath || IsBelow(lowerPath, deniedPath))
            return true;
    }
    return false;
}

DWORD CreatePath(Json::Value& file, const std::string& hive, const std::vector<std::string>& parts,
                 bool isVolatile, bool* created) {
    *created = false;
    std::vector<std::string> walked;
    bool parentVolatile = false;
    // Check first, so that a refused create leaves nothing behind.
    for (const std::string& part : parts) {
        walked.push_back(part);
        const std::string lower = LowerPath(JoinPath(walked));
        // Only the parent of the first missing level matters: with "a" volatile, creating
        // "a\\b\\c" as non-volatile fails with 1021 before anything is added.
        if (file[hive].isMember(lower)) {
            parentVolatile = file[hive][lower]["volatile"].asBool();
        } else if (parentVolatile && !isVolatile) {
            return 1021;  // a child of a volatile key must be volatile
        } else {
            break;
        }
    }
    walked.clear();
    for (const std::string& part : parts) {
        walked.push_back(part);
        const std::string path = JoinPath(walked);
        const std::string lower = LowerPath(path);
        if (!file[hive].isMember(lower)) {
            // Every newly made level takes the requested volatility, and existing levels are left
            // unchanged.
            file[hive][lower] = NewKey(path, isVolatile);
            *created = true;
        }
    }
    return 0;
}

bool RemoveTree(Json::Value& file, const std::string& hive, const std::string& lowerPath) {
    if (lowerPath.empty() || !file[hive].isMember(lowerPath))
        return false;
    for (const std::string& name : file[hive].getMemberNames()) {
        // Removes the key together with all keys below it, and with them all their values.
        if (name == lowerPath || IsBelow(name, lowerPath))
            file[hive].removeMember(name);
    }
    return true;
}

bool HasSubKeys(const Json::Value& file, const std::string& hive, const std::string& lowerPath) {
    // An empty path counts any key in the hive as a subkey.
    for (const std::string& name : file[hive].getMemberNames()) {
        if (IsBelow(name, lowerPath))
            return true;
    }
    return false;
}

void DropVolatile(Json::Value& file) {
    for (const char* hive : {"HKLM", "HKCU"}) {
        if (!file.isMember(hive))
            continue;
        for (const std::string& name : file[hive].getMemberNames()) {
            // The name list is taken before removal starts, so names already removed with a
            // volatile ancestor are checked again and skipped.
            if (file[hive].isMember(name) && file[hive][name]["volatile"].asBool()) {
                RemoveTree(file, hive, name);
            }
        }
    }
}

}  // namespace simreg
}  // namespace plat
