// Service control through the service control manager calls of advapi32.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <vector>

#include "platform/errors.h"
#include "platform/scm.h"

namespace plat {
namespace {

::SC_HANDLE Sc(SC_HANDLE handle) {
    // This only reinterprets the layer's handle as the system type; ownership does not change.
    return reinterpret_cast<::SC_HANDLE>(handle);
}

// GetLastError must be read right after the failing call, before any other call can overwrite the
// thread's last error.
DWORD Result(BOOL ok) {
    return ok ? 0 : ::GetLastError();
}

// A null destination is allowed and skipped. Every SERVICE_STATUS field is copied as it is.
void CopyStatus(const SERVICE_STATUS& from, ServiceStatus* to) {
    if (!to)
        return;
    to->serviceType = from.dwServiceType;
    to->currentState = from.dwCurrentState;
    to->controlsAccepted = from.dwControlsAccepted;
    to->win32ExitCode = from.dwWin32ExitCode;
    to->serviceSpecificExitCode = from.dwServiceSpecificExitCode;
    to->checkPoint = from.dwCheckPoint;
    to->waitHint = from.dwWaitHint;
}

// Each method returns 0 or a Win32 error code. Handles from OpenSCManager and OpenService are
// released with CloseServiceHandle.
class Win32ServiceControl : public IServiceControl {
public:
    // The two null arguments select the local machine and its active services database. *manager
    // is written even on failure, and then holds null.
    DWORD OpenSCManager(DWORD access, SC_HANDLE* manager) override {
        ::SC_HANDLE h = ::OpenSCManagerW(nullptr, nullptr, access);
        *manager = reinterpret_cast<SC_HANDLE>(h);
        return h ? 0 : ::GetLastError();
    }

    DWORD OpenService(SC_HANDLE manager, const std::wstring& name, DWORD access,
                      SC_HANDLE* service) override {
        ::SC_HANDLE h = ::OpenServiceW(Sc(manager), name.c_str(), access);
        *service = reinterpret_cast<SC_HANDLE>(h);
        return h ? 0 : ::GetLastError();
    }

    DWORD CloseServiceHandle(SC_HANDLE handle) override {
        return Result(::CloseServiceHandle(Sc(handle)));
    }

    // The caller's status is written only when the query succeeds.
    DWORD QueryServiceStatus(SC_HANDLE service, ServiceStatus* status) override {
        SERVICE_STATUS s{};
        if (!::QueryServiceStatus(Sc(service), &s))
            return ::GetLastError();
        CopyStatus(s, status);
        return 0;
    }

    DWORD StartService(SC_HANDLE service) override {
        // The service is started with no arguments.
        return Result(::StartServiceW(Sc(service), 0, nullptr));
    }

    DWORD StopService(SC_HANDLE service, ServiceStatus* status) override {
        SERVICE_STATUS s{};
        // The status is copied whether or not the stop succeeded. s starts zeroed, so after a
        // failure the caller sees whatever the system left in it.
        const DWORD err = Result(::ControlService(Sc(service), SERVICE_CONTROL_STOP, &s));
        CopyStatus(s, status);
        return err;
    }

    DWORD ChangeServiceConfig(SC_HANDLE service, DWORD serviceType, DWORD startType,
                              DWORD errorControl) override {
        // The null strings leave the binary path, group, tag, dependencies, account, password and
        // display name unchanged; only the three DWORD settings are passed on.
        return Result(::ChangeServiceConfigW(Sc(service), serviceType, startType, errorControl,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr));
    }

    // This is used in two calls: the first, without a vector or with too little room, fails and
    // reports bytesNeeded; the second offers that many bytes. The records hold pointers into buf,
    // which is freed on return.
    DWORD EnumServicesStatusEx(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                               std::vector<EnumServiceStatusProcess>* services, DWORD bufSize,
                               DWORD* bytesNeeded, DWORD* servicesReturned) override {
        // The system's records hold pointers, so the byte counts are its own.
        const DWORD room = services ? bufSize : 0;
        std::vector<BYTE> buf(room);
        ::DWORD need = 0;
        ::DWORD count = 0;
        // The null group name enumerates services in every group, and the null resume handle
        // starts from the beginning.
        const BOOL ok = ::EnumServicesStatusExW(Sc(manager), SC_ENUM_PROCESS_INFO, serviceType,
                                                serviceState, room ? buf.data() : nullptr, room,
                                                &need, &count, nullptr, nullptr);
        if (bytesNeeded)
            *bytesNeeded = need;
        if (servicesReturned)
            *servicesReturned = ok ? count : 0;
        if (!ok)
            return ::GetLastError();
        // The vector is replaced, not appended to.
        services->clear();
        // The count fixed-size records sit back to back at the start of buf, and their strings lie
        // further on in the same buffer.
        const auto* records = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buf.data());
        for (::DWORD i = 0; i < count; ++i) {
            const ENUM_SERVICE_STATUS_PROCESSW& r = records[i];
            EnumServiceStatusProcess s;
            // Assigning to the std::wstring members copies the text, so nothing refers to buf
            // after return.
            s.serviceName = win32::Field(r.lpServiceName);
            s.displayName = win32::Field(r.lpDisplayName);
            const SERVICE_STATUS_PROCESS& p = r.ServiceStatusProcess;
            s.status.serviceType = p.dwServiceType;
            s.status.currentState = p.dwCurrentState;
            s.status.controlsAccepted = p.dwControlsAccepted;
            s.status.win32ExitCode = p.dwWin32ExitCode;
            s.status.serviceSpecificExitCode = p.dwServiceSpecificExitCode;
            s.status.checkPoint = p.dwCheckPoint;
            s.status.waitHint = p.dwWaitHint;
            s.processId = p.dwProcessId;
            s.serviceFlags = p.dwServiceFlags;
            services->push_back(std::move(s));
        }
        return 0;
    }

    // This works like the enumeration: a first call with no record, or with bufSize 0, fails and
    // reports the size needed, and a second call with that bufSize fills the record.
    DWORD QueryServiceConfig(SC_HANDLE service, QueryServiceConfigRecord* config, DWORD bufSize,
                             DWORD* bytesNeeded) override {
        // The system's record holds pointers, so its sizes are its own: the room the caller
        // offers is passed on as it is, and the need comes back from the system.
        // Without a record there is no room, whatever the size says.
        const DWORD room = config ? bufSize : 0;
        std::vector<BYTE> buf(room);
        // The record is null when there is no room, and the system then only reports need.
        auto* record = room ? reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data()) : nullptr;
        ::DWORD need = 0;
        if (!::QueryServiceConfigW(Sc(service), record, room, &need)) {
            if (bytesNeeded)
                *bytesNeeded = need;
            return ::GetLastError();
        }
        if (bytesNeeded)
            *bytesNeeded = need;
        // The string fields are copied out of buf before it is freed on return.
        if (record) {
            config->serviceType = record->dwServiceType;
            config->startType = record->dwStartType;
            config->errorControl = record->dwErrorControl;
            config->binaryPathName = win32::Field(record->lpBinaryPathName);
            config->loadOrderGroup = win32::Field(record->lpLoadOrderGroup);
            config->tagId = record->dwTagId;
            config->dependencies = win32::Field(record->lpDependencies);
            config->serviceStartName = win32::Field(record->lpServiceStartName);
            config->displayName = win32::Field(record->lpDisplayName);
        }
        return 0;
    }
};

}  // namespace

// One shared instance, built on the first call.
IServiceControl& ServiceControl() {
    static Win32ServiceControl control;
    return control;
}

}  // namespace plat
