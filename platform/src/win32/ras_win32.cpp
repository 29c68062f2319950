// Remote access through rasapi32. The layer's records are copied field by field into the
// system's; their size fields go through as they are, so the system answers the size
// protocols (632, 603) itself.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/errors.h"
#include "platform/ras.h"

namespace plat {
namespace {

// The records as the system lays them out, from its documentation. ras.h packs them on 4 bytes:
// a 64-bit program's handle and pointer-sized fields are 8 bytes wide and start on 4, so each
// field after one sits 4 bytes further than in a 32-bit program.
#ifdef _WIN64
static_assert(offsetof(RASCONNW, hrasconn) == 4 && offsetof(RASCONNW, szEntryName) == 12 &&
                  offsetof(RASCONNW, szDeviceType) == 526 &&
                  offsetof(RASCONNW, szDeviceName) == 560 &&
                  offsetof(RASCONNW, szPhonebook) == 818 &&
                  offsetof(RASCONNW, dwSubEntry) == 1340 && offsetof(RASCONNW, guidEntry) == 1344 &&
                  offsetof(RASCONNW, dwFlags) == 1360 && offsetof(RASCONNW, luid) == 1364 &&
                  sizeof(RASCONNW) == 1372,
              "connection record of x64");
static_assert(offsetof(RASDIALPARAMSW, dwCallbackId) == 2100 &&
                  offsetof(RASDIALPARAMSW, dwIfIndex) == 2108 && sizeof(RASDIALPARAMSW) == 2112,
              "dial record of x64");
#else
static_assert(offsetof(RASCONNW, hrasconn) == 4 && offsetof(RASCONNW, szEntryName) == 8 &&
                  offsetof(RASCONNW, szDeviceType) == 522 &&
                  offsetof(RASCONNW, szDeviceName) == 556 &&
                  offsetof(RASCONNW, szPhonebook) == 814 &&
                  offsetof(RASCONNW, dwSubEntry) == 1336 && offsetof(RASCONNW, guidEntry) == 1340 &&
                  offsetof(RASCONNW, dwFlags) == 1356 && offsetof(RASCONNW, luid) == 1360 &&
                  sizeof(RASCONNW) == 1368,
              "connection record of x86");
static_assert(offsetof(RASDIALPARAMSW, dwCallbackId) == 2100 &&
                  offsetof(RASDIALPARAMSW, dwIfIndex) == 2104 && sizeof(RASDIALPARAMSW) == 2108,
              "dial record of x86");
#endif
static_assert(offsetof(RASDIALPARAMSW, szEntryName) == 4 &&
                  offsetof(RASDIALPARAMSW, szUserName) == 1034 &&
                  offsetof(RASDIALPARAMSW, szPassword) == 1548 &&
                  offsetof(RASDIALPARAMSW, szDomain) == 2062 &&
                  offsetof(RASDIALPARAMSW, dwSubEntry) == 2096,
              "dial record");
static_assert(offsetof(RASCONNSTATUSW, rasconnstate) == 4 &&
                  offsetof(RASCONNSTATUSW, dwError) == 8 &&
                  offsetof(RASCONNSTATUSW, szDeviceType) == 12 &&
                  offsetof(RASCONNSTATUSW, szDeviceName) == 46 &&
                  offsetof(RASCONNSTATUSW, szPhoneNumber) == 304 && sizeof(RASCONNSTATUSW) == 564 &&
                  sizeof(RASTUNNELENDPOINT) == 20,
              "status record");
static_assert(offsetof(RASCREDENTIALSW, dwMask) == 4 &&
                  offsetof(RASCREDENTIALSW, szUserName) == 8 &&
                  offsetof(RASCREDENTIALSW, szPassword) == 522 &&
                  offsetof(RASCREDENTIALSW, szDomain) == 1036 && sizeof(RASCREDENTIALSW) == 1068,
              "credentials record");
static_assert(offsetof(RAS_STATS, dwBytesXmited) == 4 && offsetof(RAS_STATS, dwBytesRcved) == 8 &&
                  offsetof(RAS_STATS, dwConnectDuration) == 56 && sizeof(RAS_STATS) == 60,
              "statistics record");

// The layer's sizes are those of the record versions on this architecture. The header's
// connection record is the XP one (without the correlation GUID of Vista), its status record
// the NT 4 one (without the tunnel end points and sub-state of Windows 7).
static_assert(kRasConnSizes[0] == sizeof(RASCONNW) + sizeof(GUID) &&
                  kRasConnSizes[1] == sizeof(RASCONNW) &&
                  kRasConnSizes[2] == offsetof(RASCONNW, dwFlags) &&
                  kRasConnSizes[3] == offsetof(RASCONNW, guidEntry),
              "connection record versions");
#ifdef _WIN64
// The two oldest versions end after the device name and the entry name, padded to the
// record's 4-byte alignment.
static_assert(kRasConnSizes[4] == offsetof(RASCONNW, szPhonebook) + 2 &&
                  kRasConnSizes[5] == offsetof(RASCONNW, szDeviceType) + 2,
              "oldest connection record versions of x64");
#else
// The 32-bit figures of the two oldest versions end at their last field.
static_assert(kRasConnSizes[4] == offsetof(RASCONNW, szPhonebook) &&
                  kRasConnSizes[5] == offsetof(RASCONNW, szDeviceType),
              "oldest connection record versions of x86");
#endif
static_assert(kRasConnStatusSizes[0] ==
                      sizeof(RASCONNSTATUSW) + 2 * sizeof(RASTUNNELENDPOINT) + sizeof(DWORD) &&
                  kRasConnStatusSizes[1] == sizeof(RASCONNSTATUSW) &&
                  kRasConnStatusSizes[2] == offsetof(RASCONNSTATUSW, szPhoneNumber),
              "status record versions");
static_assert(kRasDialParamsSize == sizeof(RASDIALPARAMSW) &&
                  kRasDialParamsSizeOld == offsetof(RASDIALPARAMSW, dwIfIndex),
              "dial record versions");
static_assert(kRasCredentialsSize == sizeof(RASCREDENTIALSW), "credentials record size");
static_assert(kRasStatsSize == sizeof(RAS_STATS), "statistics record size");

template <size_t N>
void Put(WCHAR (&field)[N], const std::wstring& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::wmemcpy(field, text.c_str(), n);
    field[n] = L'\0';
}

// A text field that may lack its end (a record shorter than this build's).
template <size_t N>
std::wstring Field(const WCHAR (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != L'\0')
        ++n;
    return std::wstring(field, n);
}

::HRASCONN Conn(HRASCONN conn) {
    return reinterpret_cast<::HRASCONN>(conn);
}

class Win32Ras : public IRas {
public:
    DWORD Dial(const std::wstring& phonebook, const RasDialParams& params,
               HRASCONN* conn) override {
        RASDIALPARAMSW p{};
        p.dwSize = params.size;
        Put(p.szEntryName, params.entryName);
        Put(p.szPhoneNumber, params.phoneNumber);
        Put(p.szCallbackNumber, params.callbackNumber);
        Put(p.szUserName, params.userName);
        Put(p.szPassword, params.password);
        Put(p.szDomain, params.domain);
        ::HRASCONN h = nullptr;
        const DWORD err = ::RasDialW(nullptr, phonebook.empty() ? nullptr : phonebook.c_str(), &p,
                                     0, nullptr, &h);
        ::SecureZeroMemory(p.szPassword, sizeof p.szPassword);
        if (conn)
            *conn = reinterpret_cast<HRASCONN>(h);
        return err;
    }

    DWORD EnumConnections(std::vector<RasConnRecord>* buffer, DWORD* bytes, DWORD* count) override {
        if (!bytes || !count)
            return kErrorInvalidParameter;
        // The system lays the records out at the size the caller names, which need not be
        // this build's sizeof(RASCONNW).
        const DWORD size = buffer && !buffer->empty() ? (*buffer)[0].size : sizeof(RASCONNW);
        std::vector<BYTE> raw(std::max<size_t>({*bytes, size, sizeof(RASCONNW)}), 0);
        auto* first = reinterpret_cast<RASCONNW*>(raw.data());
        first->dwSize = size;
        ::DWORD room = *bytes;
        ::DWORD found = 0;
        const DWORD err = ::RasEnumConnectionsW(buffer ? first : nullptr, &room, &found);
        *bytes = room;
        *count = found;
        if (err != 0 || !buffer)
            return err;
        if (size == 0 || static_cast<size_t>(found) * size > raw.size())
            return kErrorInvalidParameter;
        buffer->assign(*count, RasConnRecord());
        for (DWORD i = 0; i < *count; ++i) {
            RASCONNW record{};
            std::memcpy(&record, raw.data() + static_cast<size_t>(i) * size,
                        std::min<size_t>(size, sizeof record));
            RasConnRecord& r = (*buffer)[i];
            r.size = size;
            r.handle = reinterpret_cast<HRASCONN>(record.hrasconn);
            r.entryName = Field(record.szEntryName);
            r.deviceType = Field(record.szDeviceType);
            r.deviceName = Field(record.szDeviceName);
            r.phonebook = Field(record.szPhonebook);
        }
        return 0;
    }

    DWORD HangUp(HRASCONN conn) override { return ::RasHangUpW(Conn(conn)); }

    DWORD GetConnectStatus(HRASCONN conn, RasConnStatus* status) override {
        // Room for the record size the caller names, which may exceed this build's.
        const DWORD size = status ? status->size : sizeof(RASCONNSTATUSW);
        std::vector<BYTE> raw(std::max<size_t>(size, sizeof(RASCONNSTATUSW)), 0);
        auto* s = reinterpret_cast<RASCONNSTATUSW*>(raw.data());
        s->dwSize = size;
        const DWORD err = ::RasGetConnectStatusW(Conn(conn), s);
        if (err == 0 && status) {
            status->state = s->rasconnstate;
            status->error = s->dwError;
            status->deviceType = Field(s->szDeviceType);
            status->deviceName = Field(s->szDeviceName);
        }
        return err;
    }

    DWORD SetCredentials(const std::wstring& phonebook, const std::wstring& entry,
                         const RasCredentials& credentials, bool clear) override {
        RASCREDENTIALSW c{};
        c.dwSize = credentials.size;
        c.dwMask = credentials.mask;
        Put(c.szUserName, credentials.userName);
        Put(c.szPassword, credentials.password);
        Put(c.szDomain, credentials.domain);
        const DWORD err = ::RasSetCredentialsW(phonebook.empty() ? nullptr : phonebook.c_str(),
                                               entry.c_str(), &c, clear ? TRUE : FALSE);
        ::SecureZeroMemory(c.szPassword, sizeof c.szPassword);
        return err;
    }

    DWORD GetConnectionStatistics(HRASCONN conn, RasStats* stats) override {
        RAS_STATS s{};
        s.dwSize = stats ? stats->size : sizeof s;
        const DWORD err = ::RasGetConnectionStatistics(Conn(conn), &s);
        if (err == 0 && stats) {
            stats->bytesXmited = s.dwBytesXmited;
            stats->bytesRcved = s.dwBytesRcved;
            stats->connectDurationMs = s.dwConnectDuration;
        }
        return err;
    }

    DWORD GetErrorString(DWORD error, std::wstring* text, DWORD maxChars) override {
        if (!text || maxChars == 0)
            return kErrorInvalidParameter;
        std::vector<wchar_t> buf(maxChars, L'\0');
        const DWORD err = ::RasGetErrorStringW(error, buf.data(), maxChars);
        *text = err == 0 ? std::wstring(buf.data()) : std::wstring();
        return err;
    }
};

}  // namespace

IRas& Ras() {
    static Win32Ras ras;
    return ras;
}

}  // namespace plat
