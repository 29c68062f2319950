/*
 * Keeps the simulated service records inside the services JSON file and applies the service
 * manager's rules to them. Services seeds the file once, guarded by a seeded flag, and every
 * lookup goes through it, so the first access to a new file fills it with the seed set. Records
 * are keyed by the lower-case name, so lookups ignore case while each record keeps its own
 * spelling. Start, Stop, QueryState and Reboot change records in place; the caller owns the
 * transaction that loads the file and commits it.
 */
#include "platform/src/sim/scm_world.h"

#include "platform/errors.h"
#include "platform/scm.h"
#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simscm {
namespace {

struct SeedService {
    const char* name;
    const char* display;
    const char* binaryPath;
    DWORD startType;
};

constexpr SeedService kSeed[] = {
    {"eventlog", "Windows Event Log",
     "C:\\Windows\\System32\\svchost.exe -k LocalServiceNetworkRestricted -p", kServiceAutoStart},
    {"SstpSvc", "Secure Socket Tunneling Protocol Service",
     "C:\\Windows\\system32\\svchost.exe -k LocalService -p", kServiceDemandStart},
    {"RasAuto", "Remote Access Auto Connection Manager",
     "C:\\Windows\\System32\\svchost.exe -k netsvcs -p", kServiceDemandStart},
    {"RasMan", "Remote Access Connection Manager", "C:\\Windows\\System32\\svchost.exe -k netsvcs",
     kServiceAutoStart},
    {"PolicyAgent", "IPsec Policy Agent",
     "C:\\Windows\\system32\\svchost.exe -k NetworkServiceNetworkRestricted -p", kServiceAutoStart},
    {"TapiSrv", "Telephony", "C:\\Windows\\System32\\svchost.exe -k NetworkService -p",
     kServiceAutoStart},
};

// Records start out running, with no configured start failure and no pending queries; a pid member
// is never written here, so ProcessId falls back to the name.
Json::Value NewService(const std::string& name, const std::string& display,
                       const std::string& binaryPath, DWORD startType) {
    Json::Value s(Json::objectValue);
    s["name"] = name;
    s["display"] = display;
    s["binaryPath"] = binaryPath;
    s["state"] = kServiceRunning;
    s["startType"] = startType;
    s["failStart"] = 0;
    s["pendingQueries"] = 0;
    s["pendingLeft"] = 0;
    return s;
}

// Lower-cased UTF-8 name used as the services key, so "RasMan" and "rasman" find the same record.
std::string Key(const std::wstring& name) {
    return simutil::ToUtf8(simutil::LowerW(name));
}

}  // namespace

Json::Value& Services(Json::Value& file) {
    // Once seeded is set, the seed set is never written again, whatever has happened to the
    // records since.
    if (!file["seeded"].asBool()) {
        for (const SeedService& seed : kSeed) {
            file["services"][Key(simutil::FromUtf8(seed.name))] =
                NewService(seed.name, seed.display, seed.binaryPath, seed.startType);
        }
        file["seeded"] = true;
    }
    return file["services"];
}

Json::Value* FindService(Json::Value& file, const std::wstring& name) {
    Json::Value& services = Services(file);
    const std::string key = Key(name);
    return services.isMember(key) ? &services[key] : nullptr;
}

Json::Value& AddService(Json::Value& file, const std::wstring& name) {
    // An existing record is returned as it is, with its state and settings untouched.
    if (Json::Value* existing = FindService(file, name))
        return *existing;
    const std::string utf8 = simutil::ToUtf8(name);
    Json::Value& record = Services(file)[Key(name)];
    record = NewService(utf8, utf8, "C:\\Windows\\System32\\svchost.exe -k netsvcs",
                        kServiceDemandStart);
    // Added services start stopped, unlike seeded ones, and use the service name as their display
    // name.
    record["state"] = kServiceStopped;
    return record;
}

// Checks run in order: not stopped, disabled, then a configured failure code; that code is
// returned as the Win32 result and the state stays stopped.
DWORD Start(Json::Value& service) {
    if (service["state"].asUInt() != kServiceStopped)
        return kErrorServiceAlreadyRunning;
    if (service["startType"].asUInt() == kServiceDisabled)
        return kErrorServiceDisabled;
    if (const DWORD fault = service["failStart"].asUInt(); fault != 0)
        return fault;
    // pendingQueries is how many status queries see the start as pending; zero or less makes the
    // service running at once.
    const int pending = service["pendingQueries"].asInt();
    service["state"] = pending > 0 ? kServiceStartPending : kServiceRunning;
    service["pendingLeft"] = pending;
    return 0;
}

DWORD Stop(Json::Value& service) {
    if (service["state"].asUInt() == kServiceStopped)
        return kErrorServiceNotActive;
    service["state"] = kServiceStopped;
    service["pendingLeft"] = 0;
    return 0;
}

// Returns the state from before the step. With pendingQueries 2: the first query stores
// pendingLeft 1 and reports start pending. The second stores 0, sets running and still reports
// start pending. The third reports running.
DWORD QueryState(Json::Value& service) {
    const DWORD state = service["state"].asUInt();
    if (state == kServiceStartPending) {
        const int left = service["pendingLeft"].asInt() - 1;
        service["pendingLeft"] = left > 0 ? left : 0;
        if (left <= 0)
            service["state"] = kServiceRunning;
    }
    return state;
}

DWORD ProcessId(const Json::Value& service) {
    if (service.isMember("pid"))
        return service["pid"].asUInt();
    // FNV-1a over the lower-cased name, so the id stays the same across runs and letter case. 1000
    // plus four times a value below 8000 gives ids from 1000 to 32996, all multiples of 4.
    DWORD hash = 2166136261u;
    for (const char c : simutil::LowerA(service["name"].asString()))
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return 1000 + (hash % 8000) * 4;
}

void Reboot(Json::Value& file) {
    Json::Value& services = Services(file);
    for (const std::string& key : services.getMemberNames()) {
        Json::Value& service = services[key];
        // Only automatic services without a configured start failure come back running, and every
        // pending start is cleared.
        const bool automatic = service["startType"].asUInt() == kServiceAutoStart;
        service["state"] =
            automatic && service["failStart"].asUInt() == 0 ? kServiceRunning : kServiceStopped;
        service["pendingLeft"] = 0;
    }
}

}  // namespace simscm
}  // namespace plat
