// Simulated RAS: dialling reads the phonebook file the program wrote, waits
// the dial delay and applies the injected faults; connections live in the
// state folder so that every process of the machine sees them. A connection
// being dialled is listed from the start of the wait, and a hang-up of it cuts
// the dial, as the system does.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/ras.h"
#include "platform/src/sim/phonebook.h"
#include "platform/src/sim/ras_world.h"
#include "platform/src/sim/sim_host.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;
// Used when faults has no "dialDelayMs".
constexpr DWORD kDefaultDialDelayMs = 300;
constexpr DWORD kDialPollMs = 100;  // how often a dial looks whether it was hung up

using simstate::Transaction;
using simutil::LowerA;
using simutil::ToUtf8;

// The record sizes the system knows, each version of each record as Windows of this build's
// architecture lays it out (x64: a handle or pointer is 8 bytes wide, the records are packed on
// 4); any other size is refused with 632. The system's own table, apart from the sizes the
// program speaks (platform/ras.h).
constexpr bool k64 = sizeof(void*) == 8;
constexpr DWORD kSystemDialSizes[] = {k64 ? 2112u : 2108u, k64 ? 2108u : 2104u};
constexpr DWORD kSystemConnSizes[] = {k64 ? 1388u : 1384u, k64 ? 1372u : 1368u, k64 ? 1360u : 1356u,
                                      k64 ? 1344u : 1340u, k64 ? 820u : 814u,   k64 ? 528u : 522u};
constexpr DWORD kSystemStatusSizes[] = {608, 564, 304};
constexpr DWORD kSystemCredentialsSize = 1068;
constexpr DWORD kSystemStatsSize = 60;

template <size_t N>
bool Known(const DWORD (&sizes)[N], DWORD size) {
    // A linear search of the fixed table; any size not listed is unknown.
    return std::find(sizes, sizes + N, size) != sizes + N;
}

// An absent list is null and iterates nothing, so it contains nothing.
bool Contains(const Json::Value& list, DWORD value) {
    for (const Json::Value& v : list) {
        if (v.asUInt() == value)
            return true;
    }
    return false;
}

std::string CredentialKey(const std::wstring& phonebook, const std::wstring& entry) {
    // Both parts are lower-cased, so "Work" and "work" in the same phonebook share one credential
    // entry.
    return LowerA(simutil::NativePath(phonebook)) + "|" + LowerA(ToUtf8(entry));
}

// Takes the first injected dial fault that applies to the entry; 0 when none.
DWORD TakeDialFault(Json::Value& ras, const std::string& entry) {
    Json::Value& faults = ras["faults"]["failNext"];
    for (Json::ArrayIndex i = 0; i < faults.size(); ++i) {
        const std::string only = faults[i]["entry"].asString();
        // A fault without an "entry" applies to any entry; a fault naming another entry is skipped
        // and stays in the list.
        if (!only.empty() && LowerA(only) != LowerA(entry))
            continue;
        const DWORD code = faults[i]["code"].asUInt();
        Json::Value removed;
        // Removing the fault makes it one-shot, and the removal takes effect only when the caller
        // commits.
        faults.removeIndex(i, &removed);
        return code;
    }
    return 0;
}

// Lists the connection being dialled; its handle (0 when the state cannot be written).
HRASCONN AddDialling(const std::wstring& phonebook, const RasDialParams& params,
                     const std::wstring& server, DWORD strategy) {
    Transaction tx;
    if (!tx.ok())
        return 0;
    Json::Value& ras = tx.Edit(simras::kRasFile);
    // The record is listed in the dialling state so other processes see the connection during the
    // wait and a HangUp can find it by this handle.
    const HRASCONN handle = simras::NewHandle(ras);
    Json::Value record(Json::objectValue);
    record["handle"] = Json::UInt64(handle);
    record["entry"] = ToUtf8(params.entryName);
    record["phonebook"] = ToUtf8(phonebook);
    record["server"] = ToUtf8(server);
    record["user"] = ToUtf8(params.userName);
    record["strategy"] = strategy;
    record["state"] = simras::kStateDialling;
    record["foreign"] = false;
    record[simhost::ProcessIdKey()] = simhost::CurrentProcessId();
    ras["connections"].append(record);
    // A failed commit gives 0, which Dial treats as an internal error.
    return tx.Commit() ? handle : 0;
}

// Whether the connection is still being dialled (not hung up meanwhile).
bool StillDialling(HRASCONN handle) {
    Transaction tx;
    // A state that cannot be opened does not cut the dial; the wait goes on.
    if (!tx.ok())
        return true;
    const Json::Value& ras = tx.Get(simras::kRasFile);
    const int index = simras::FindConnection(ras, handle);
    return index >= 0 &&
           ras["connections"][static_cast<Json::ArrayIndex>(index)]["state"].asString() ==
               simras::kStateDialling;
}

// Waits the dial's time; false as soon as the dial is hung up.
bool WaitWhileDialling(HRASCONN handle, DWORD delayMs) {
    // The wait is sliced so a hang-up is noticed within one poll. A 300 ms delay gives checks
    // after 100, 200 and 300 ms, and 250 ms gives steps of 100, 100 and 50. A delay of 0 returns
    // true without a check.
    for (DWORD waited = 0; waited < delayMs;) {
        const DWORD step = std::min(kDialPollMs, delayMs - waited);
        simutil::ScaledSleep(step);
        waited += step;
        if (!StillDialling(handle))
            return false;
    }
    return true;
}

bool AccountAccepted(const Json::Value& ras, const RasDialParams& params) {
    const Json::Value& accounts = ras["accounts"];
    // With no accounts configured, any user and password pass; otherwise both the user and the
    // password hash must match one account.
    if (accounts.empty())
        return true;
    const std::string user = ToUtf8(params.userName);
    const std::string hash = simutil::SecretHash(params.password);
    for (const Json::Value& account : accounts) {
        if (account["user"].asString() == user && account["passwordHash"].asString() == hash) {
            return true;
        }
    }
    return false;
}

class SimRas : public IRas {
public:
    DWORD Dial(const std::wstring& phonebook, const RasDialParams& params,
               HRASCONN* conn) override {
        // conn is checked and then cleared first, so every early error leaves the caller no
        // handle.
        if (!conn)
            return kErrorInvalidParameter;
        *conn = 0;
        DWORD delayMs = kDefaultDialDelayMs;
        {
            // This transaction ends before the wait, so the state is not held while dialling.
            Transaction tx;
            if (!tx.ok())
                return kErrorInternal;
            const Json::Value& ras = tx.Get(simras::kRasFile);
            // The size is checked before anything else, against both the system table and the
            // injected rejects.
            if (!Known(kSystemDialSizes, params.size) ||
                Contains(ras["faults"]["rejectDialSizes"], params.size)) {
                return kRasInvalidSize;
            }
            delayMs = ras["faults"].get("dialDelayMs", kDefaultDialDelayMs).asUInt();
        }

        simras::PhonebookEntry entry;
        // A phonebook error does not return yet: further down it is recorded as a failed dial with
        // its own handle.
        DWORD result = simras::ReadPhonebookEntry(phonebook, params.entryName, &entry);
        // An explicit phone number in the parameters overrides the entry's number.
        const std::wstring server =
            params.phoneNumber.empty() ? entry.phoneNumber : params.phoneNumber;
        uint32_t address = 0;
        // The server must be an IPv4 literal; a host name counts as unresolved.
        if (result == 0 && !simutil::ParseIPv4(ToUtf8(server), &address)) {
            result = kRasServerNameNotResolved;
        }
        HRASCONN dialling = 0;
        bool cut = false;
        // Only a dial that has passed the checks so far is listed and waited for.
        if (result == 0) {
            dialling = AddDialling(phonebook, params, server, entry.vpnStrategy);
            if (dialling == 0)
                return kErrorInternal;
            cut = !WaitWhileDialling(dialling, delayMs);
        }

        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& ras = tx.Edit(simras::kRasFile);
        HRASCONN handle = 0;
        if (dialling != 0) {
            // The record of the dial leaves the list; the outcome takes its handle.
            const int index = simras::FindConnection(ras, dialling);
            if (index >= 0) {
                const Json::ArrayIndex at = static_cast<Json::ArrayIndex>(index);
                // A record that left the dialling state after the last poll also counts as cut.
                cut = cut || ras["connections"][at]["state"].asString() != simras::kStateDialling;
                Json::Value removed;
                ras["connections"].removeIndex(at, &removed);
            } else {
                // A record that is already gone was hung up and removed.
                cut = true;
            }
            handle = dialling;
        } else {
            // A dial that failed before being listed still gets a handle, so the caller can read
            // its error and hang it up.
            handle = simras::NewHandle(ras);
        }
        const std::string entryName = ToUtf8(params.entryName);
        if (result == 0) {
            // A dial cut by a hang-up still uses up the fault it was to meet.
            const DWORD fault = TakeDialFault(ras, entryName);
            // A hang-up wins over the injected fault, and the result becomes port disconnected.
            result = cut ? kRasPortDisconnected : fault;
        }
        // Strategy 3 (L2TP) needs a stored pre-shared key hash; when "serverPsk" holds one for
        // this server, the two hashes must match.
        if (result == 0 && entry.vpnStrategy == 3) {
            const Json::Value& cred =
                ras["credentials"][CredentialKey(phonebook, params.entryName)];
            const std::string expected = ras["serverPsk"][ToUtf8(server)].asString();
            if (cred["pskHash"].asString().empty() ||
                (!expected.empty() && cred["pskHash"].asString() != expected)) {
                result = kRasL2tpSecurityError;
            }
        }
        if (result == 0 && !AccountAccepted(ras, params))
            result = kRasAuthenticationFailure;

        // The commit saves the dialling record's removal and any fault taken. The failed handle is
        // then kept only in this process's m_failed, for GetConnectStatus and HangUp.
        if (result != 0) {
            if (!tx.Commit())
                return kErrorInternal;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed[handle] = result;
            *conn = handle;
            return result;
        }

        // An entry that is already up is not dialled twice.
        for (const Json::Value& existing : ras["connections"]) {
            // An existing record matches by case-insensitive entry name and native phonebook path,
            // among connected records not marked foreign. The handle of the dial just made is
            // dropped and the existing handle is returned.
            if (existing["state"].asString() == simras::kStateConnected &&
                !existing["foreign"].asBool() &&
                LowerA(existing["entry"].asString()) == LowerA(entryName) &&
                LowerA(simutil::NativePath(simutil::FromUtf8(existing["phonebook"].asString()))) ==
                    LowerA(simutil::NativePath(phonebook))) {
                *conn = static_cast<HRASCONN>(existing["handle"].asUInt64());
                return tx.Commit() ? 0 : kErrorInternal;
            }
        }

        Json::Value record(Json::objectValue);
        record["handle"] = Json::UInt64(handle);
        record["entry"] = entryName;
        record["phonebook"] = ToUtf8(phonebook);
        record["server"] = ToUtf8(server);
        record["user"] = ToUtf8(params.userName);
        record["strategy"] = entry.vpnStrategy;
        // Uses the phonebook GUID when the entry has one, otherwise a random one.
        record["guid"] = entry.guid.empty() ? simras::RandomGuid() : entry.guid;
        record["ifIndex"] = simras::NewIfIndex(ras);
        record["ip"] = simras::NewTunnelAddress(ras);
        record["state"] = simras::kStateConnected;
        record["foreign"] = false;
        // The start time for the duration that GetConnectionStatistics reports.
        record["createdMs"] = Json::Int64(simutil::NowMs());
        ras["connections"].append(record);
        if (!tx.Commit())
            return kErrorInternal;
        *conn = handle;
        return 0;
    }

    DWORD EnumConnections(std::vector<RasConnRecord>* buffer, DWORD* bytes, DWORD* count) override {
        if (!bytes || !count)
            return kErrorInvalidParameter;
        // The size query is documented with no room only: a count without a buffer is refused.
        if (!buffer && *bytes != 0)
            return kErrorInvalidParameter;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& ras = tx.Edit(simras::kRasFile);

        // Without a buffer, sizes are counted in records of the newest version.
        DWORD recordSize = kSystemConnSizes[0];
        if (buffer) {
            if (buffer->empty())
                return kErrorInvalidParameter;
            // The record size is taken from the first element, so the caller must set size there.
            recordSize = (*buffer)[0].size;
            if (!Known(kSystemConnSizes, recordSize) ||
                Contains(ras["faults"]["rejectEnumSizes"], recordSize)) {
                return kRasInvalidSize;
            }
        }

        std::vector<RasConnRecord> records;
        // LookAt may close a record for good and remove it; the next record then moves into slot
        // i, so i is not advanced.
        for (int i = 0; i < static_cast<int>(ras["connections"].size());) {
            const Json::ArrayIndex before = ras["connections"].size();
            const bool up = simras::LookAt(ras, i);
            if (ras["connections"].size() < before)
                continue;  // closed for good
            if (up) {
                const Json::Value& conn = ras["connections"][static_cast<Json::ArrayIndex>(i)];
                RasConnRecord record;
                record.size = recordSize;
                record.handle = static_cast<HRASCONN>(conn["handle"].asUInt64());
                record.entryName = simutil::FromUtf8(conn["entry"].asString());
                record.deviceType = L"vpn";
                record.deviceName =
                    simutil::FromUtf8(simras::DeviceName(conn["strategy"].asUInt()));
                record.phonebook = simutil::FromUtf8(conn["phonebook"].asString());
                records.push_back(record);
            }
            ++i;
        }
        // Committed because LookAt can change or remove records even when nothing is returned.
        if (!tx.Commit())
            return kErrorInternal;

        const DWORD n = static_cast<DWORD>(records.size());
        if (!buffer) {
            *count = n;
            *bytes = n * kSystemConnSizes[0];  // in records of the newest version
            // The size query with 2 connections on x64 reports 2 and 2 * 1388 = 2776 bytes and
            // returns buffer too small; with no connections it succeeds with 0.
            return n == 0 ? 0 : kRasBufferTooSmall;
        }
        // A filled buffer is measured in the caller's record size, so 3 records of 528 bytes need
        // 1584.
        const DWORD need = n * recordSize;
        *count = n;
        if (*bytes < need) {
            *bytes = need;
            return kRasBufferTooSmall;
        }
        *bytes = need;
        *buffer = std::move(records);
        return 0;
    }

    DWORD HangUp(HRASCONN conn) override {
        {
            Transaction tx;
            if (!tx.ok())
                return kErrorInternal;
            Json::Value& ras = tx.Edit(simras::kRasFile);
            // Shared state is searched first; it lists dials in progress and connections of every
            // process.
            const int index = simras::FindConnection(ras, conn);
            if (index >= 0) {
                simras::HangUpAt(ras, index);
                return tx.Commit() ? 0 : kErrorInternal;
            }
        }
        // Otherwise the handle may be a failed dial of this process. Erasing it is its hang-up,
        // and a second hang-up returns invalid handle.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed.erase(conn) != 0 ? 0 : kErrorInvalidHandle;
    }

    DWORD GetConnectStatus(HRASCONN conn, RasConnStatus* status) override {
        if (!status)
            return kErrorInvalidParameter;
        // The size is checked before the handle is looked up.
        if (!Known(kSystemStatusSizes, status->size))
            return kRasInvalidSize;
        {
            Transaction tx;
            if (!tx.ok())
                return kErrorInternal;
            Json::Value& ras = tx.Edit(simras::kRasFile);
            const int index = simras::FindConnection(ras, conn);
            if (index >= 0) {
                // Copied before LookAt, which may change or remove the record, so the state
                // reported is the one it had before the look.
                const Json::Value copy = ras["connections"][static_cast<Json::ArrayIndex>(index)];
                const bool up = simras::LookAt(ras, index);
                if (!tx.Commit())
                    return kErrorInternal;
                const std::string state = copy["state"].asString();
                if ((state == simras::kStateClosing || state == simras::kStateDialling) && !up) {
                    return kErrorInvalidHandle;  // closed for good
                }
                // A connection still being dialled is in its first state (the port opening).
                status->state = state == simras::kStateDialling ? kRascsOpenPort
                                : up                            ? kRascsConnected
                                                                : kRascsDisconnected;
                // An error code is reported only when the connection is not up.
                status->error = up ? 0 : copy["error"].asUInt();
                status->deviceType = L"vpn";
                status->deviceName =
                    simutil::FromUtf8(simras::DeviceName(copy["strategy"].asUInt()));
                return 0;
            }
        }
        // A failed dial of this process reports disconnected along with its dial error.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_failed.find(conn);
        if (it == m_failed.end())
            return kErrorInvalidHandle;
        status->state = kRascsDisconnected;
        status->error = it->second;
        status->deviceType = L"vpn";
        status->deviceName.clear();
        return 0;
    }

    DWORD SetCredentials(const std::wstring& phonebook, const std::wstring& entry,
                         const RasCredentials& credentials, bool clear) override {
        // Only the one system size is accepted.
        if (credentials.size != kSystemCredentialsSize)
            return kRasInvalidSize;
        simras::PhonebookEntry found;
        // Read before the transaction, but its error is returned after the fault check, so an
        // injected fault wins over a missing entry.
        const DWORD read = simras::ReadPhonebookEntry(phonebook, entry, &found);
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& ras = tx.Edit(simras::kRasFile);
        const DWORD fault = ras["faults"]["failSetCredentials"].asUInt();
        if (fault != 0) {
            ras["faults"].removeMember("failSetCredentials");
            return tx.Commit() ? fault : kErrorInternal;
        }
        if (read != 0)
            return read;
        const std::string key = CredentialKey(phonebook, entry);
        if (clear) {
            // Clearing drops both the key hash and the user stored for that entry.
            ras["credentials"].removeMember(key);
        } else {
            Json::Value& cred = ras["credentials"][key];
            // Only a hash of the key is stored, and Dial compares hashes.
            if (credentials.mask & kRascmPreSharedKey) {
                cred["pskHash"] = simutil::SecretHash(credentials.password);
            }
            // An empty user name leaves any stored user as it was.
            if (!credentials.userName.empty())
                cred["user"] = ToUtf8(credentials.userName);
        }
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD GetConnectionStatistics(HRASCONN conn, RasStats* stats) override {
        if (!stats)
            return kErrorInvalidParameter;
        if (stats->size != kSystemStatsSize)
            return kRasInvalidSize;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        // Read-only: unlike EnumConnections, no LookAt runs here.
        const Json::Value& ras = tx.Get(simras::kRasFile);
        const int index = simras::FindConnection(ras, conn);
        if (index < 0)
            return kErrorInvalidHandle;
        const Json::Value& record = ras["connections"][static_cast<Json::ArrayIndex>(index)];
        // A dropped connection has no statistics.
        if (record["state"].asString() == simras::kStateDropped)
            return kErrorInvalidHandle;
        stats->bytesXmited = record["sent"].asUInt();
        stats->bytesRcved = record["received"].asUInt();
        const int64_t elapsed = simutil::NowMs() - record["createdMs"].asInt64();
        // A clock that went back gives a duration of 0.
        stats->connectDurationMs = elapsed > 0 ? static_cast<DWORD>(elapsed) : 0;
        return 0;
    }

    DWORD GetErrorString(DWORD error, std::wstring* text, DWORD maxChars) override {
        if (!text)
            return kErrorInvalidParameter;
        const std::wstring message = RasErrorText(error);
        if (message.empty())
            return kErrorInvalidParameter;
        // There must be room for a terminating character too, so a 20-character message needs a
        // maxChars of at least 21.
        if (message.size() + 1 > maxChars)
            return kRasBufferTooSmall;
        *text = message;
        return 0;
    }

private:
    // Guards m_failed, which Dial, HangUp and GetConnectStatus share across threads.
    std::mutex m_mutex;
    std::map<HRASCONN, DWORD> m_failed;  // handles of failed dials, until hung up
};

}  // namespace

IRas& Ras() {
    // One instance per process, so m_failed is per process while connections are shared through
    // the state folder.
    static SimRas ras;
    return ras;
}

}  // namespace plat
