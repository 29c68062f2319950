// Remote access (dial-up and VPN connections), shaped like the RAS calls.
// Every call returns a Win32/RAS error number (0 = success).
//
// Buffers are vectors: the byte counts still follow the RAS size protocols
// (632 for a record size the system does not know, 603 with the needed byte
// count for a buffer that is too small), so callers keep the retry logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Connection handle; 0 is the null handle. Handles are machine-wide: one from
// an enumeration can be hung up by any process.
using HRASCONN = uintptr_t;

// RAS error numbers beyond those in errors.h.
constexpr DWORD kRasServerNameNotResolved = 868;
constexpr DWORD kRasL2tpSecurityError = 789;
constexpr DWORD kRasIkeCredentialsUnacceptable = 13801;

// Record sizes, those of this build's architecture. The system's records are packed on 4
// bytes; in a 64-bit program the handle and pointer-sized fields are 8 bytes wide, so every
// field after one moves and no size is that of a 32-bit program.
constexpr bool kRas64 = sizeof(void*) == 8;

// The dial record with the interface-index field (Windows 7 and later), and without it.
constexpr DWORD kRasDialParamsSize = kRas64 ? 2112 : 2108;
constexpr DWORD kRasDialParamsSizeOld = kRas64 ? 2108 : 2104;

// The versions of the connection record, newest first: with the correlation GUID (Vista and
// later), the flags and LUID (XP), the entry GUID (2000), the phonebook and sub-entry (NT 4),
// the device fields, the entry name alone.
inline constexpr DWORD kRasConnSizes[] = {kRas64 ? 1388u : 1384u, kRas64 ? 1372u : 1368u,
                                          kRas64 ? 1360u : 1356u, kRas64 ? 1344u : 1340u,
                                          kRas64 ? 820u : 814u,   kRas64 ? 528u : 522u};
constexpr DWORD kRasConnSize = kRasConnSizes[0];  // the newest, whose stride a full listing takes

constexpr DWORD kRasCredentialsSize = 1068;

// The versions of the status record, newest first: with the tunnel end points and sub-state
// (Windows 7 and later), with the phone number, without it. No field is pointer-sized.
inline constexpr DWORD kRasConnStatusSizes[] = {608, 564, 304};
constexpr DWORD kRasConnStatusSize = kRasConnStatusSizes[0];

constexpr DWORD kRasStatsSize = 60;

constexpr DWORD kRascmPreSharedKey = 0x10;

// Connection states (RASCONNSTATE).
constexpr DWORD kRascsOpenPort = 0;  // the first state of a dial
constexpr DWORD kRascsConnected = 0x2000;
constexpr DWORD kRascsDisconnected = 0x2001;

struct RasDialParams {
    DWORD size = kRasDialParamsSize;
    std::wstring entryName;
    std::wstring phoneNumber;
    std::wstring callbackNumber;
    std::wstring userName;
    std::wstring password;
    std::wstring domain;
};

struct RasConnRecord {
    DWORD size = 0;  // in: the record size the caller speaks; out: same
    HRASCONN handle = 0;
    std::wstring entryName;
    std::wstring deviceType;
    std::wstring deviceName;
    std::wstring phonebook;
};

struct RasCredentials {
    DWORD size = kRasCredentialsSize;
    DWORD mask = 0;
    std::wstring userName;
    std::wstring password;  // the pre-shared key when mask has kRascmPreSharedKey
    std::wstring domain;
};

struct RasConnStatus {
    DWORD size = kRasConnStatusSize;
    DWORD state = 0;  // kRascsConnected / kRascsDisconnected
    DWORD error = 0;  // RAS error that ended a disconnected connection
    std::wstring deviceType;
    std::wstring deviceName;
};

struct RasStats {
    DWORD size = kRasStatsSize;
    DWORD bytesXmited = 0;
    DWORD bytesRcved = 0;
    DWORD connectDurationMs = 0;
};

class IRas {
public:
    virtual ~IRas() = default;

    // Dials an entry of a phonebook file and returns when the connection is up
    // or has failed. *conn is set on failure too (except for 632 and 87) and
    // must then be hung up.
    virtual DWORD Dial(const std::wstring& phonebook, const RasDialParams& params,
                       HRASCONN* conn) = 0;

    // Enumerates the active connections of the machine. buffer may be null: the size query,
    // with *bytes 0 as the system documents it (87 for any other count), answers 603 with the
    // need in records of kRasConnSize while any connection is up. With a buffer,
    // (*buffer)[0].size names the record size (632 for one the system does not know), *bytes
    // the room the caller offers, the records laid out that size apart. Too little room: 603
    // with *bytes set to the need in that size and *count to the number of connections. On
    // success the buffer holds exactly *count records.
    virtual DWORD EnumConnections(std::vector<RasConnRecord>* buffer, DWORD* bytes,
                                  DWORD* count) = 0;

    // Starts ending a connection. 6 for an unknown handle.
    virtual DWORD HangUp(HRASCONN conn) = 0;

    // 6 once the connection is gone.
    virtual DWORD GetConnectStatus(HRASCONN conn, RasConnStatus* status) = 0;

    // Stores (or with clear, removes) the credentials of a phonebook entry.
    virtual DWORD SetCredentials(const std::wstring& phonebook, const std::wstring& entry,
                                 const RasCredentials& credentials, bool clear) = 0;

    virtual DWORD GetConnectionStatistics(HRASCONN conn, RasStats* stats) = 0;

    // Text of a RAS error number, at most maxChars - 1 characters.
    virtual DWORD GetErrorString(DWORD error, std::wstring* text, DWORD maxChars) = 0;
};

// The backend in use (the simulation on this system).
IRas& Ras();

}  // namespace plat
