// rasapi32.dll for tests under Wine (whose own RAS is a stub): every RAS call the program
// makes, answered by the platform simulation from its state folder, so platform-simctl and
// plat::sim drive it as they drive the simulation on Linux. Records are written at the
// stride the caller's size field names, never past the system's own record.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <ras.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/errors.h"
#include "platform/ras.h"

namespace {

template <size_t N>
void Put(WCHAR (&field)[N], const std::wstring& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::wmemcpy(field, text.c_str(), n);
    field[n] = L'\0';
}

std::wstring Text(const WCHAR* text) {
    return text ? std::wstring(text) : std::wstring();
}

plat::HRASCONN Handle(HRASCONN conn) {
    return reinterpret_cast<plat::HRASCONN>(conn);
}

// Copies a record of the system's layout into the caller's record of the size it names; the
// fields of a later version the header lacks are left zero.
template <typename Record>
void CopyOut(const Record& record, void* to, DWORD size) {
    const size_t n = std::min<size_t>(size, sizeof record);
    std::memcpy(to, &record, n);
    std::memset(static_cast<BYTE*>(to) + n, 0, size - n);
}

}  // namespace

extern "C" {

DWORD APIENTRY RasDialW(LPRASDIALEXTENSIONS, LPCWSTR phonebook, LPRASDIALPARAMSW params, DWORD,
                        LPVOID notifier, LPHRASCONN conn) {
    if (!params || !conn || notifier)
        return plat::kErrorInvalidParameter;  // only the waiting form is doubled
    plat::RasDialParams p;
    p.size = params->dwSize;
    p.entryName = Text(params->szEntryName);
    p.phoneNumber = Text(params->szPhoneNumber);
    p.callbackNumber = Text(params->szCallbackNumber);
    p.userName = Text(params->szUserName);
    p.password = Text(params->szPassword);
    p.domain = Text(params->szDomain);
    plat::HRASCONN handle = 0;
    const DWORD err = plat::Ras().Dial(Text(phonebook), p, &handle);
    std::fill(p.password.begin(), p.password.end(), L'\0');
    *conn = reinterpret_cast<HRASCONN>(handle);
    return err;
}

DWORD APIENTRY RasEnumConnectionsW(LPRASCONNW buffer, LPDWORD bytes, LPDWORD count) {
    if (!bytes || !count)
        return plat::kErrorInvalidParameter;
    // The size query is documented with no room: a count without a buffer is refused, the
    // counts left as they are.
    if (!buffer && *bytes != 0)
        return plat::kErrorInvalidParameter;
    plat::DWORD room = *bytes;
    plat::DWORD found = 0;
    std::vector<plat::RasConnRecord> records;
    if (buffer) {
        records.resize(1);
        records[0].size = buffer->dwSize;
    }
    const DWORD err = plat::Ras().EnumConnections(buffer ? &records : nullptr, &room, &found);
    *bytes = room;
    *count = found;
    if (err != 0 || !buffer)
        return err;
    const DWORD stride = buffer->dwSize;
    auto* out = reinterpret_cast<BYTE*>(buffer);
    for (size_t i = 0; i < records.size(); ++i) {
        RASCONNW r{};
        r.dwSize = stride;
        r.hrasconn = reinterpret_cast<HRASCONN>(records[i].handle);
        Put(r.szEntryName, records[i].entryName);
        Put(r.szDeviceType, records[i].deviceType);
        Put(r.szDeviceName, records[i].deviceName);
        Put(r.szPhonebook, records[i].phonebook);
        CopyOut(r, out + i * stride, stride);
    }
    return 0;
}

DWORD APIENTRY RasHangUpW(HRASCONN conn) {
    return plat::Ras().HangUp(Handle(conn));
}

DWORD APIENTRY RasGetConnectStatusW(HRASCONN conn, LPRASCONNSTATUSW status) {
    if (!status)
        return plat::kErrorInvalidParameter;
    plat::RasConnStatus s;
    s.size = status->dwSize;
    const DWORD err = plat::Ras().GetConnectStatus(Handle(conn), &s);
    if (err != 0)
        return err;
    RASCONNSTATUSW out{};
    out.dwSize = status->dwSize;
    out.rasconnstate = static_cast<RASCONNSTATE>(s.state);
    out.dwError = s.error;
    Put(out.szDeviceType, s.deviceType);
    Put(out.szDeviceName, s.deviceName);
    CopyOut(out, status, status->dwSize);
    return 0;
}

DWORD APIENTRY RasSetCredentialsW(LPCWSTR phonebook, LPCWSTR entry, LPRASCREDENTIALSW credentials,
                                  WINBOOL clear) {
    if (!entry || !credentials)
        return plat::kErrorInvalidParameter;
    plat::RasCredentials c;
    c.size = credentials->dwSize;
    c.mask = credentials->dwMask;
    c.userName = Text(credentials->szUserName);
    c.password = Text(credentials->szPassword);
    c.domain = Text(credentials->szDomain);
    const DWORD err = plat::Ras().SetCredentials(Text(phonebook), entry, c, clear != FALSE);
    std::fill(c.password.begin(), c.password.end(), L'\0');
    return err;
}

DWORD APIENTRY RasGetConnectionStatistics(HRASCONN conn, RAS_STATS* stats) {
    if (!stats)
        return plat::kErrorInvalidParameter;
    plat::RasStats s;
    s.size = stats->dwSize;
    const DWORD err = plat::Ras().GetConnectionStatistics(Handle(conn), &s);
    if (err != 0)
        return err;
    RAS_STATS out{};
    out.dwSize = stats->dwSize;
    out.dwBytesXmited = s.bytesXmited;
    out.dwBytesRcved = s.bytesRcved;
    out.dwConnectDuration = s.connectDurationMs;
    CopyOut(out, stats, stats->dwSize);
    return 0;
}

DWORD APIENTRY RasGetErrorStringW(UINT error, LPWSTR text, DWORD maxChars) {
    if (!text || maxChars == 0)
        return plat::kErrorInvalidParameter;
    std::wstring message;
    const DWORD err = plat::Ras().GetErrorString(error, &message, maxChars);
    if (err != 0)
        return err;
    std::wmemcpy(text, message.c_str(), message.size() + 1);
    return 0;
}

}  // extern "C"
