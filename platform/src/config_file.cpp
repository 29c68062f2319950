// The configuration file: a JSON object read with jsoncpp.
#include <json/json.h>

#include <fstream>
#include <sstream>

#include "platform/config.h"

namespace plat {

// Starts from a copy of the caller's settings, so keys absent from the file keep their current
// values and only present keys override them; *out is written only on full success, so any failure
// leaves it exactly as it was. out must be non-null.
bool LoadConfigFile(const std::string& path, PlatformConfig* out) {
    // Binary mode passes the bytes to the parser without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();

    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream stream(text.str());
    // A file that does not parse, or whose top level is an array, number or string rather than an
    // object, is rejected; the parser's error text is discarded.
    if (!Json::parseFromStream(builder, stream, &root, &errors) || !root.isObject())
        return false;

    PlatformConfig cfg = *out;
    // jsoncpp's asString, asUInt, asBool and the others throw Json::Exception when a value cannot
    // convert, for example a string given for oemCp; the whole load then fails.
    try {
        if (root.isMember("simDir"))
            cfg.simDir = root["simDir"].asString();
        if (root.isMember("exePathOverride"))
            cfg.exePathOverride = root["exePathOverride"].asString();
        if (root.isMember("oemCp"))
            cfg.oemCp = root["oemCp"].asUInt();
        if (root.isMember("ansiCp"))
            cfg.ansiCp = root["ansiCp"].asUInt();
        if (root.isMember("windowsVersion"))
            cfg.windowsVersion = root["windowsVersion"].asString();
        if (root.isMember("timeScale"))
            cfg.timeScale = root["timeScale"].asDouble();
        if (root.isMember("networkFloorMs"))
            cfg.networkFloorMs = root["networkFloorMs"].asUInt();
        if (root.isMember("elevated"))
            cfg.elevated = root["elevated"].asBool();
        // Read as a signed 64-bit value so a negative number can be stored; CpuidEdxLeaf1 treats a
        // negative value as no override.
        if (root.isMember("cpuidEdx1"))
            cfg.cpuidEdx1 = root["cpuidEdx1"].asInt64();
        if (root.isMember("driverChannel"))
            cfg.driverChannel = root["driverChannel"].asString();
        if (root.isMember("dnsServers"))
            cfg.dnsServers = root["dnsServers"].asString();
        if (root.isMember("hostsFile"))
            cfg.hostsFile = root["hostsFile"].asString();
        if (root.isMember("skipDesktopShell"))
            cfg.skipDesktopShell = root["skipDesktopShell"].asBool();
        if (root.isMember("holdDesktopShell"))
            cfg.holdDesktopShell = root["holdDesktopShell"].asBool();
    } catch (const Json::Exception&) {
        return false;
    }
    // Written as !(x > 0) so that zero, negative values and NaN, for which the comparison is
    // false, all fall back to 1.0.
    if (!(cfg.timeScale > 0))
        cfg.timeScale = 1.0;
    *out = cfg;
    return true;
}

}  // namespace plat
