// The service.ini a client uses to talk to a running devserver: the given settings with the
// API, backup, what-is-my-IP, payment-site and push addresses replaced by the server's.
#pragma once

#include <string>

#include "common/service_settings.h"

namespace devserver {

class Server;

// The settings pointing at the server.
ServiceSettings SettingsFor(const Server& server, ServiceSettings base = ServiceSettings{});

// The file's text (ASCII values; other characters in the ANSI code page).
std::string ServiceIniText(const ServiceSettings& settings);

// Writes the file; false when it cannot be written.
bool WriteServiceIni(const std::string& path, const ServiceSettings& settings);

}  // namespace devserver
