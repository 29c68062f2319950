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

// Record sizes the system accepts.
constexpr DWORD kRasDialParamsSize = 2108;     // with the interface-index field
constexpr DWORD kRasDialParamsSizeOld = 2104;  // without it
constexpr DWORD kRasConnSize = 1384;           // native connection record size
constexpr DWORD kRasCredentialsSize = 1068;
constexpr DWORD kRasConnStatusSize = 1600;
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

    // Enumerates the active connections of the machine. buffer may be null
    // (size query). With a buffer, (*buffer)[0].size names the record size,
    // *bytes the room the caller offers (records of that size). Too little room:
    // 603 with *bytes set to the need and *count to the number of connections.
    // On success the buffer holds exactly *count records.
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
