// Simulated service control manager. Services live in the state folder;
// manager and service handles are handles of this process.
#include <map>
#include <mutex>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/scm.h"
#include "platform/src/sim/scm_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;
// Any one of these bits in the requested manager access makes OpenSCManager refuse a caller that
// the configuration does not mark as elevated.
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kGenericAll = 0x10000000;
constexpr DWORD kManagerWriteRights = 0x0002 /* CREATE_SERVICE */ | 0x0008 /* LOCK */ |
                                      0x0020 /* MODIFY_BOOT_CONFIG */ | kGenericWrite | kGenericAll;
// The same rule for service handles: any write-like bit, including GENERIC_WRITE or GENERIC_ALL,
// needs elevation, while read-only rights such as query status pass.
constexpr DWORD kServiceWriteRights = kServiceChangeConfig | kServiceStart | kServiceStop |
                                      0x0040 /* PAUSE_CONTINUE */ | 0x00010000 /* DELETE */ |
                                      0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */ |
                                      kGenericWrite | kGenericAll;

using simstate::Transaction;

// An entry of the handle table: either a manager handle, or a service handle naming its service,
// with the access granted at open time; later calls check rights against this, not against the
// current elevation.
struct Handle {
    bool manager = false;
    std::wstring service;
    DWORD access = 0;
};

// Byte size of the text as a terminated wide string: "LocalSystem" is 11 characters plus 1
// terminator, giving 24 bytes; an empty text with two terminators gives 4.
DWORD TextBytes(const std::string& utf8, DWORD terminators = 1) {
    return 2 * (static_cast<DWORD>(simutil::FromUtf8(utf8).size()) + terminators);
}

class SimServiceControl : public IServiceControl {
public:
    DWORD OpenSCManager(DWORD access, SC_HANDLE* manager) override {
        if (!manager)
            return kErrorInvalidParameter;
        {
            Transaction tx;
            if (!tx.ok())
                return kErrorInternal;
            if (tx.Get(simscm::kServicesFile)["denyManager"].asBool())
                return kErrorAccessDenied;
        }
        if (!Config().elevated && (access & kManagerWriteRights))
            return kErrorAccessDenied;
        Handle h;
        h.manager = true;
        h.access = access;
        *manager = Add(h);
        return 0;
    }

    DWORD OpenService(SC_HANDLE manager, const std::wstring& name, DWORD access,
                      SC_HANDLE* service) override {
        if (!service)
            return kErrorInvalidParameter;
        Handle m;
        if (!Find(manager, &m) || !m.manager)
            return kErrorInvalidHandle;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        // Edit and Commit rather than Get, because looking a service up can seed the file on first
        // use, and the commit stores that seed.
        Json::Value& file = tx.Edit(simscm::kServicesFile);
        const bool exists = simscm::FindService(file, name) != nullptr;
        if (!tx.Commit())
            return kErrorInternal;
        // Existence is checked before rights, so an unelevated caller asking for write access to
        // an unknown service gets does-not-exist.
        if (!exists)
            return kErrorServiceDoesNotExist;
        if (!Config().elevated && (access & kServiceWriteRights))
            return kErrorAccessDenied;
        Handle h;
        h.service = name;
        h.access = access;
        *service = Add(h);
        return 0;
    }

    DWORD CloseServiceHandle(SC_HANDLE handle) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handles.erase(handle) != 0 ? 0 : kErrorInvalidHandle;
    }

    DWORD QueryServiceStatus(SC_HANDLE service, ServiceStatus* status) override {
        if (!status)
            return kErrorInvalidParameter;
        // QueryState runs inside WithService's transaction, which is then committed, so each
        // status query moves a pending start one step forward in the stored record.
        return WithService(service, kServiceQueryStatus, [&](Json::Value& record) {
            *status = ServiceStatus();
            status->serviceType = kServiceWin32ShareProcess;
            status->currentState = simscm::QueryState(record);
            // Only a running service reports an accepted control (value 1); starting and stopped
            // services report none.
            status->controlsAccepted = status->currentState == kServiceRunning ? 1u : 0u;
            return DWORD{0};
        });
    }

    DWORD StartService(SC_HANDLE service) override {
        return WithService(service, kServiceStart,
                           [](Json::Value& record) { return simscm::Start(record); });
    }

    DWORD StopService(SC_HANDLE service, ServiceStatus* status) override {
        return WithService(service, kServiceStop, [&](Json::Value& record) {
            const DWORD result = simscm::Stop(record);
            if (status) {
                *status = ServiceStatus();
                status->serviceType = kServiceWin32ShareProcess;
                // Reports the state Stop left: stopped after a successful stop, unchanged after a
                // failed one.
                status->currentState = record["state"].asUInt();
            }
            return result;
        });
    }

    DWORD ChangeServiceConfig(SC_HANDLE service, DWORD /*serviceType*/, DWORD startType,
                              DWORD /*errorControl*/) override {
        // A start type above kServiceDisabled is rejected before the handle is checked, unless it
        // is kServiceNoChange.
        if (startType != kServiceNoChange && startType > kServiceDisabled) {
            return kErrorInvalidParameter;
        }
        return WithService(service, kServiceChangeConfig, [&](Json::Value& record) {
            if (startType != kServiceNoChange)
                record["startType"] = startType;
            return DWORD{0};
        });
    }

    DWORD QueryServiceConfig(SC_HANDLE service, QueryServiceConfigRecord* config, DWORD bufSize,
                             DWORD* bytesNeeded) override {
        if (!bytesNeeded)
            return kErrorInvalidParameter;
        return WithService(service, kServiceQueryConfig, [&](Json::Value& record) {
            const std::string path = record["binaryPath"].asString();
            const std::string display = record["display"].asString();
            // The fixed record size plus five strings: the binary path, an empty string, an empty
            // double-terminated list, the start name and the display name. bytesNeeded is filled
            // even when the buffer is too small.
            const DWORD need = kQueryServiceConfigSize + TextBytes(path) + TextBytes("") +
                               TextBytes("", 2) + TextBytes("LocalSystem") + TextBytes(display);
            *bytesNeeded = need;
            if (!config || bufSize < need)
                return kErrorInsufficientBuffer;
            *config = QueryServiceConfigRecord();
            config->serviceType = kServiceWin32ShareProcess;
            config->startType = record["startType"].asUInt();
            config->errorControl = kServiceErrorNormal;
            config->binaryPathName = simutil::FromUtf8(path);
            config->serviceStartName = L"LocalSystem";
            config->displayName = simutil::FromUtf8(display);
            return DWORD{0};
        });
    }

    DWORD EnumServicesStatusEx(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                               std::vector<EnumServiceStatusProcess>* services, DWORD bufSize,
                               DWORD* bytesNeeded, DWORD* servicesReturned) override {
        if (!bytesNeeded || !servicesReturned)
            return kErrorInvalidParameter;
        *bytesNeeded = 0;
        *servicesReturned = 0;
        Handle m;
        if (!Find(manager, &m) || !m.manager)
            return kErrorInvalidHandle;
        // Enumeration needs the enumerate right or GENERIC_ALL on the manager handle; elevation is
        // not checked again here.
        if (!(m.access & kScManagerEnumerateService) && !(m.access & kGenericAll))
            return kErrorAccessDenied;
        // Each record is kept by its own bit: stopped services need kServiceInactive in
        // serviceState, and every other state needs kServiceActive.
        if (serviceState < kServiceActive || serviceState > kServiceStateAll)
            return kErrorInvalidParameter;
        std::vector<EnumServiceStatusProcess> found;
        DWORD need = 0;
        {
            Transaction tx;
            if (!tx.ok())
                return kErrorInternal;
            const Json::Value& all = simscm::Services(tx.Edit(simscm::kServicesFile));
            if (!tx.Commit())
                return kErrorInternal;
            // The commit comes first, so a first call with another service type still stores the
            // seed; it returns success with no services and no bytes needed.
            if (!(serviceType & kServiceWin32ShareProcess))
                return 0;  // every simulated service shares a process
            for (const Json::Value& record : all) {
                EnumServiceStatusProcess entry;
                entry.serviceName = simutil::FromUtf8(record["name"].asString());
                entry.displayName = simutil::FromUtf8(record["display"].asString());
                entry.status.serviceType = kServiceWin32ShareProcess;
                entry.status.currentState = record["state"].asUInt();
                entry.status.controlsAccepted =
                    entry.status.currentState == kServiceRunning ? 1u : 0u;
                const bool stopped = entry.status.currentState == kServiceStopped;
                if (!(serviceState & (stopped ? kServiceInactive : kServiceActive)))
                    continue;
                // Stopped services report process id 0; the others report their stored pid or the
                // one made from their name.
                entry.processId = stopped ? 0 : simscm::ProcessId(record);
                need += kEnumServiceStatusProcessSize + TextBytes(record["name"].asString()) +
                        TextBytes(record["display"].asString());
                found.push_back(std::move(entry));
            }
        }
        // With a short or missing buffer, only bytesNeeded is filled and no entries are returned;
        // on success bytesNeeded stays 0.
        if (!services || bufSize < need) {
            *bytesNeeded = need;
            return kErrorMoreData;
        }
        *services = std::move(found);
        *servicesReturned = static_cast<DWORD>(services->size());
        return 0;
    }

private:
    // Runs fn on the service's record inside a transaction; the handle must
    // be a service handle with the right.
    template <typename Fn>
    DWORD WithService(SC_HANDLE service, DWORD right, Fn fn) {
        Handle h;
        // A manager handle passed here counts as an invalid handle, the same as an unknown one.
        if (!Find(service, &h) || h.manager)
            return kErrorInvalidHandle;
        // Every bit of the right must have been granted at open time, unless the handle holds
        // GENERIC_ALL.
        if ((h.access & right) != right && !(h.access & kGenericAll))
            return kErrorAccessDenied;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value* record = simscm::FindService(tx.Edit(simscm::kServicesFile), h.service);
        // A service that is gone since the handle was opened gives does-not-exist, and the
        // transaction ends without a commit.
        if (!record)
            return kErrorServiceDoesNotExist;
        const DWORD result = fn(*record);
        // fn's result is returned only when the commit succeeds, so a failed write of the changed
        // record turns a success into kErrorInternal.
        return tx.Commit() ? result : kErrorInternal;
    }

    // Copies the entry out under the mutex, so callers can go on, and start a transaction, without
    // holding the lock.
    bool Find(SC_HANDLE handle, Handle* out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_handles.find(handle);
        if (it == m_handles.end())
            return false;
        *out = it->second;
        return true;
    }

    SC_HANDLE Add(const Handle& h) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Handles count up from 0x2000, and a closed handle is never given out again.
        const SC_HANDLE handle = m_next++;
        m_handles[handle] = h;
        return handle;
    }

    std::mutex m_mutex;
    SC_HANDLE m_next = 0x2000;
    std::map<SC_HANDLE, Handle> m_handles;
};

}  // namespace

// One instance for the whole process, created on first use, so its handle table lasts as long as
// the process.
IServiceControl& ServiceControl() {
    static SimServiceControl scm;
    return scm;
}

}  // namespace plat
