/*
 * Builds the service.ini that points a client at a running Server. SettingsFor overwrites the host
 * fields in a base settings object. ServiceIniText renders every section with CRLF line ends.
 * WriteServiceIni saves that text, truncating any existing file.
 */
#include "devserver/service_ini.h"

#include <fstream>
#include <sstream>

#include "devserver/server.h"
#include "platform/text.h"

namespace devserver {
namespace {

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Wide values go through the ANSI code page, so characters outside it depend on that conversion.
std::string Narrow(const std::wstring& text) {
    return plat::ToCodePage(plat::kCpAcp, text);
}

}  // namespace

ServiceSettings SettingsFor(const Server& server, ServiceSettings base) {
    base.apiHost = Widen(server.ApiHost());
    base.backupHost = Widen(server.BackupHost());
    base.publicIpUrl = Widen(server.PublicIpUrl());
    base.payHost = Widen(server.HostOf(kSiteWeb));
    // The push server listens on loopback, so only its port varies.
    base.pushHost = L"127.0.0.1";
    base.pushPort = server.PushPort();
    return base;
}

std::string ServiceIniText(const ServiceSettings& s) {
    std::ostringstream out;
    out << "; Written for a devserver on 127.0.0.1.\r\n";
    out << "[HOST]\r\n";
    out << "API=" << Narrow(s.apiHost) << "\r\n";
    out << "BACKUP=" << Narrow(s.backupHost) << "\r\n";
    out << "PUSH=" << Narrow(s.pushHost) << "\r\n";
    out << "PUSH_PORT=" << s.pushPort << "\r\n";
    out << "UPDATE=" << Narrow(s.updateHost) << "\r\n";
    out << "UPDATE_FALLBACK=" << Narrow(s.updateFallbackHost) << "\r\n";
    out << "PAY=" << Narrow(s.payHost) << "\r\n";
    out << "PAY2=" << Narrow(s.secondPayHost) << "\r\n";
    out << "SITE=" << Narrow(s.siteHost) << "\r\n";
    out << "SITE2=" << Narrow(s.secondSiteHost) << "\r\n";
    out << "LOG=" << Narrow(s.logHost) << "\r\n";
    out << "CHAT=" << Narrow(s.chatHost) << "\r\n";
    out << "CHAT_PATH=" << Narrow(s.chatPath) << "\r\n";
    out << "PUBLIC_IP_URL=" << Narrow(s.publicIpUrl) << "\r\n";
    out << "\r\n[KEY]\r\n";
    // The keys are streamed without conversion, unlike the wide host values.
    out << "FIELD=" << s.fieldKey << "\r\n";
    out << "STORE=" << s.storeKey << "\r\n";
    out << "LOGIN=" << s.loginKey << "\r\n";
    out << "ROUTE=" << s.routeKey << "\r\n";
    out << "LOG=" << s.logKey << "\r\n";
    out << "FILE=" << s.fileKey << "\r\n";
    out << "\r\n[L2TP]\r\n";
    out << "PSK=" << Narrow(s.l2tpPreSharedKey) << "\r\n";
    out << "\r\n[UPDATE]\r\n";
    out << "CA_FILE=" << Narrow(s.updateCaFile) << "\r\n";
    return out.str();
}

bool WriteServiceIni(const std::string& path, const ServiceSettings& settings) {
    // Binary mode keeps the CRLFs exactly as written. flush reports whether the write succeeded.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << ServiceIniText(settings);
    return static_cast<bool>(file.flush());
}

}  // namespace devserver
