// Settings of the deployment, read from "service.ini" in the program folder: the service's
// hosts, the scrambler keys, the built-in L2TP pre-shared key and the CA file for update
// downloads. A missing file or entry keeps the shipped default.
#pragma once

#include <string>

namespace plat::fs {
class Path;
}

struct ServiceSettings {
    // [HOST]: host names, "host" or "host:port", no scheme.
    std::wstring apiHost = L"api.brimla.example";
    std::wstring backupHost = L"203.0.113.10";
    std::wstring pushHost = L"push.brimla.example";
    int pushPort = 8080;
    std::wstring updateHost = L"update.brimla.example";
    std::wstring updateFallbackHost = L"cdn.brimla.example";
    std::wstring payHost = L"pay.brimla.example";
    std::wstring secondPayHost = L"pay2.brimla.example";
    std::wstring siteHost = L"www.brimla.example";
    std::wstring secondSiteHost = L"www2.brimla.example";
    std::wstring logHost = L"log.brimla.example";
    std::wstring chatHost = L"chat.brimla.example";
    std::wstring chatPath = L"brimla";
    // The what-is-my-IP page, a whole http:// address.
    std::wstring publicIpUrl = L"http://myip.brimla.example/";

    // [KEY]: the scrambler keys, one per purpose.
    std::string fieldKey = "Bm7#qL2x!";
    std::string storeKey = "BRIMLAQWZKT";
    std::string loginKey = "vpnlog#k";
    std::string routeKey = "routeskmzq";
    std::string logKey = "Lg7@k";
    std::string fileKey = "F1le$Key#Brimla!";

    // [L2TP]: the pre-shared key of nodes that bring none.
    std::wstring l2tpPreSharedKey = L"vpnpsk_1234";

    // [UPDATE]: PEM file of the CA trusted for update downloads; empty = the system store.
    std::wstring updateCaFile;
};

// Reads the settings file; entries that are missing keep the defaults above.
ServiceSettings LoadServiceSettings(const plat::fs::Path& path);

// The settings in force: loaded from <program folder>service.ini on first use.
const ServiceSettings& GetServiceSettings();

// Replaces the settings in force (tests, and a program that loads another file).
void SetServiceSettings(const ServiceSettings& settings);
