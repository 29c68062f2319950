// Service control, shaped like the service control manager calls. Every call
// returns a Win32 error number (0 = success). Service names are
// case-insensitive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

using SC_HANDLE = uintptr_t;

// Manager and service access rights.
constexpr DWORD kScManagerConnect = 0x0001;
constexpr DWORD kScManagerEnumerateService = 0x0004;
constexpr DWORD kScManagerAllAccess = 0xF003F;
constexpr DWORD kServiceQueryConfig = 0x0001;
constexpr DWORD kServiceChangeConfig = 0x0002;
constexpr DWORD kServiceQueryStatus = 0x0004;
constexpr DWORD kServiceStart = 0x0010;
constexpr DWORD kServiceStop = 0x0020;
constexpr DWORD kServiceAllAccess = 0xF01FF;

// Service states.
constexpr DWORD kServiceStopped = 1;
constexpr DWORD kServiceStartPending = 2;
constexpr DWORD kServiceStopPending = 3;
constexpr DWORD kServiceRunning = 4;

// Start types.
constexpr DWORD kServiceAutoStart = 2;
constexpr DWORD kServiceDemandStart = 3;
constexpr DWORD kServiceDisabled = 4;

constexpr DWORD kServiceNoChange = 0xFFFFFFFFu;
constexpr DWORD kServiceWin32ShareProcess = 0x20;
constexpr DWORD kServiceErrorNormal = 1;

// Service types and states of an enumeration.
constexpr DWORD kServiceWin32 = 0x30;  // own process | share process
constexpr DWORD kServiceActive = 1;
constexpr DWORD kServiceInactive = 2;
constexpr DWORD kServiceStateAll = 3;

// Byte count of the fixed part of an enumeration record (ENUM_SERVICE_STATUS_PROCESSW of a
// 32-bit program: two name pointers and SERVICE_STATUS_PROCESS).
constexpr DWORD kEnumServiceStatusProcessSize = 44;

// Byte count of the fixed part of a configuration record.
constexpr DWORD kQueryServiceConfigSize = 36;

struct ServiceStatus {
    DWORD serviceType = 0;
    DWORD currentState = 0;
    DWORD controlsAccepted = 0;
    DWORD win32ExitCode = 0;
    DWORD serviceSpecificExitCode = 0;
    DWORD checkPoint = 0;
    DWORD waitHint = 0;
};

// One service of an enumeration with process information (SC_ENUM_PROCESS_INFO).
struct EnumServiceStatusProcess {
    std::wstring serviceName;
    std::wstring displayName;
    ServiceStatus status;
    DWORD processId = 0;  // 0 while the service is stopped
    DWORD serviceFlags = 0;
};

struct QueryServiceConfigRecord {
    DWORD serviceType = 0;
    DWORD startType = 0;
    DWORD errorControl = 0;
    std::wstring binaryPathName;
    std::wstring loadOrderGroup;
    DWORD tagId = 0;
    std::wstring dependencies;
    std::wstring serviceStartName;
    std::wstring displayName;
};

class IServiceControl {
public:
    virtual ~IServiceControl() = default;

    // 5 when the access is not granted.
    virtual DWORD OpenSCManager(DWORD access, SC_HANDLE* manager) = 0;
    // 1060 when the service does not exist, 5 when the access is not granted.
    virtual DWORD OpenService(SC_HANDLE manager, const std::wstring& name, DWORD access,
                              SC_HANDLE* service) = 0;
    virtual DWORD CloseServiceHandle(SC_HANDLE handle) = 0;

    virtual DWORD QueryServiceStatus(SC_HANDLE service, ServiceStatus* status) = 0;
    // 1056 already running, 1058 disabled, or the failure the service reports.
    virtual DWORD StartService(SC_HANDLE service) = 0;
    // Stops a running service; 1062 when it is not running.
    virtual DWORD StopService(SC_HANDLE service, ServiceStatus* status) = 0;
    // kServiceNoChange leaves a setting as it is.
    virtual DWORD ChangeServiceConfig(SC_HANDLE service, DWORD serviceType, DWORD startType,
                                      DWORD errorControl) = 0;
    // config may be null; too little room in bufSize: 122 with *bytesNeeded set.
    virtual DWORD QueryServiceConfig(SC_HANDLE service, QueryServiceConfigRecord* config,
                                     DWORD bufSize, DWORD* bytesNeeded) = 0;
    // EnumServicesStatusExW with SC_ENUM_PROCESS_INFO: the services of `serviceType` in
    // `serviceState` (kServiceActive, kServiceInactive, kServiceStateAll), on a manager opened
    // with kScManagerEnumerateService (else 5). `bufSize` is the room in bytes as Windows
    // counts it: per service kEnumServiceStatusProcessSize plus its two names as UTF-16 with
    // terminators. Too little room (a null `services` included): 234 with *bytesNeeded set
    // and nothing returned. 120 where the backend has no enumeration.
    virtual DWORD EnumServicesStatusEx(SC_HANDLE /*manager*/, DWORD /*serviceType*/,
                                       DWORD /*serviceState*/,
                                       std::vector<EnumServiceStatusProcess>* /*services*/,
                                       DWORD /*bufSize*/, DWORD* /*bytesNeeded*/,
                                       DWORD* /*servicesReturned*/) {
        return 120;  // ERROR_CALL_NOT_IMPLEMENTED
    }
};

// The backend in use (the simulation on this system).
IServiceControl& ServiceControl();

}  // namespace plat
