/*
 * Wraps the service control manager. Each call opens the manager and the service through
 * OpenService into ScHandle objects, which close them when they go out of scope, and then queries
 * or changes the service. Before the start type is set to automatic, RecordStartTypeBefore stores
 * the previous type in the restore record, which keeps only the first one. RestartService stops
 * and starts the service through net commands and uses its handle only to poll the state.
 */
#include "tunnel/service_control.h"

#include "platform/errors.h"
#include "platform/scm.h"
#include "tunnel/restore_record.h"
#include "tunnel/system_commands.h"

using SOUI::SStringW;

namespace {

constexpr int kStartedNow = -1;
// Upper bound on the "net start" attempts RestartService makes.
constexpr int kRestartStarts = 20;

// A service-control handle closed when the object ends.
class ScHandle {
public:
    ScHandle() = default;
    // A handle that is still 0, because its open failed or was never tried, is not closed.
    ~ScHandle() {
        if (m_handle != 0)
            plat::ServiceControl().CloseServiceHandle(m_handle);
    }
    ScHandle(const ScHandle&) = delete;
    ScHandle& operator=(const ScHandle&) = delete;

    plat::SC_HANDLE* out() { return &m_handle; }
    plat::SC_HANDLE get() const { return m_handle; }

private:
    plat::SC_HANDLE m_handle = 0;
};

// Opens the manager and the service with the rights the caller's calls need; the system's
// code, 0 on success.
plat::DWORD OpenService(const SStringW& name, plat::DWORD access, ScHandle& manager,
                        ScHandle& service) {
    plat::IServiceControl& scm = plat::ServiceControl();
    if (const plat::DWORD result = scm.OpenSCManager(plat::kScManagerConnect, manager.out());
        result != 0) {
        return result;
    }
    // When the manager opens but the service does not, the manager handle is still closed when its
    // ScHandle ends.
    return scm.OpenService(manager.get(), name.str(), access, service.out());
}

// The service's current state; 0 when it cannot be queried.
plat::DWORD QueryState(const ScHandle& service, bool* ok = nullptr) {
    plat::ServiceStatus status;
    const bool read = plat::ServiceControl().QueryServiceStatus(service.get(), &status) == 0;
    if (ok)
        *ok = read;
    // A failed query also gives 0; callers that need to tell the two apart pass ok, as
    // RestartService does.
    return read ? status.currentState : 0;
}

// Records the service's start type, unless already automatic, before the client makes it so.
void RecordStartTypeBefore(const SStringW& name) {
    ServiceInfo info;
    // When the configuration cannot be read, nothing is recorded.
    if (GetServiceConfig(name, info) && info.startType != static_cast<int>(plat::kServiceAutoStart))
        RecordServiceStartType(name.str(), static_cast<plat::DWORD>(info.startType));
}

}  // namespace

bool StartServiceIfStopped(int& error, const SStringW& name) {
    ScHandle manager;
    ScHandle service;
    constexpr plat::DWORD kRights =
        plat::kServiceQueryStatus | plat::kServiceStart | plat::kServiceChangeConfig;
    if (const plat::DWORD result = OpenService(name, kRights, manager, service); result != 0) {
        error = static_cast<int>(result);
        return false;
    }
    // Any state other than stopped, such as running or a pending state, returns true with error
    // untouched.
    if (QueryState(service) != plat::kServiceStopped)
        return true;
    plat::IServiceControl& scm = plat::ServiceControl();
    if (const plat::DWORD result = scm.StartService(service.get()); result != 0) {
        error = static_cast<int>(result);
        return false;
    }
    // error is set before the configuration change, so a successful change leaves -1 and a failed
    // one replaces it with its code.
    error = kStartedNow;
    // The start type is recorded before the change, so the record holds the type the service had
    // before.
    RecordStartTypeBefore(name);
    const plat::DWORD changed = scm.ChangeServiceConfig(
        service.get(), plat::kServiceNoChange, plat::kServiceAutoStart, plat::kServiceNoChange);
    if (changed != 0)
        error = static_cast<int>(changed);
    return true;
}

bool GetServiceConfig(const SStringW& name, ServiceInfo& info) {
    ScHandle manager;
    ScHandle service;
    if (OpenService(name, plat::kServiceQueryConfig, manager, service) != 0)
        return false;
    plat::IServiceControl& scm = plat::ServiceControl();
    plat::DWORD needed = 0;
    // The size query must report that the buffer is too small; any other answer, including
    // success, returns false.
    if (scm.QueryServiceConfig(service.get(), nullptr, 0, &needed) !=
        plat::kErrorInsufficientBuffer) {
        return false;
    }
    plat::QueryServiceConfigRecord config;
    if (scm.QueryServiceConfig(service.get(), &config, needed, &needed) != 0)
        return false;
    info.binaryPath = SStringW(config.binaryPathName);
    info.startType = static_cast<int>(config.startType);
    return true;
}

bool SetServiceAutoStart(const SStringW& name) {
    ScHandle manager;
    ScHandle service;
    if (OpenService(name, plat::kServiceChangeConfig, manager, service) != 0)
        return false;
    ServiceInfo info;
    // If the configuration cannot be read, the method still records (which then records nothing)
    // and makes the change.
    if (GetServiceConfig(name, info) && info.startType == static_cast<int>(plat::kServiceAutoStart))
        return true;
    RecordStartTypeBefore(name);
    // This handle was opened with the change right only; GetServiceConfig opened its own handles
    // with the query right.
    return plat::ServiceControl().ChangeServiceConfig(service.get(), plat::kServiceNoChange,
                                                      plat::kServiceAutoStart,
                                                      plat::kServiceNoChange) == 0;
}

bool IsServiceRunning(int& error, const SStringW& name) {
    ScHandle manager;
    ScHandle service;
    if (const plat::DWORD result = OpenService(name, plat::kServiceQueryStatus, manager, service);
        result != 0) {
        error = static_cast<int>(result);
        return false;
    }
    return QueryState(service) == plat::kServiceRunning;
}

bool RestartService(int& error, const SStringW& name) {
    ScHandle manager;
    ScHandle service;
    // Stopped and started through the system's commands: the handle only reads the state.
    if (const plat::DWORD result = OpenService(name, plat::kServiceQueryStatus, manager, service);
        result != 0) {
        error = static_cast<int>(result);
        return false;
    }
    bool ok = false;
    const plat::DWORD state = QueryState(service, &ok);
    // A failed query returns false without setting error.
    if (!ok)
        return false;
    // Every state except stopped, including pending ones, leads to "net stop".
    if (state != plat::kServiceStopped)
        CmdNetStop(name);
    // RasAuto is only stopped here, and the call returns true.
    if (name.CompareNoCase(L"RasAuto") == 0)
        return true;
    for (int starts = 0; starts < kRestartStarts; ++starts) {
        // The state is read again before each start. The loop ends as soon as the service no
        // longer shows stopped or the query fails: if the first start brings it up, the second
        // pass sees it running and leaves.
        if (QueryState(service, &ok) != plat::kServiceStopped || !ok)
            break;
        CmdNetStart(name);
    }
    // true is returned whether or not the service came up.
    return true;
}
