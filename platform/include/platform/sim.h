// Control of the simulated system: look at its state and inject faults. The
// state lives in the state folder (Config().simDir, default
// <program folder>/.platform-sim/) and is shared by every process that uses
// the same folder; platform-simctl offers the same calls on the command line.
#pragma once

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/ras.h"
#include "platform/types.h"

namespace plat {
namespace sim {

// The state folder in use, with a trailing '/'.
std::string StateDir();

// Forgets the whole simulated world (every file of the state folder).
void Reset();

// A restart of the simulated machine: RAS connections, added routes and
// volatile registry keys are gone; services return to what their start types
// make of them.
void Reboot();

// Emulated Windows version ("6.1.7601.24545" is Windows 7); empty goes back to
// the configuration's.
void SetWindowsVersion(const std::string& version);

// Groups of the simulated tokens (their SIDs' texts).
constexpr char kSidAdministrators[] = "S-1-5-32-544";
constexpr char kSidUsers[] = "S-1-5-32-545";
constexpr char kSidBackupOperators[] = "S-1-5-32-551";

// The token of the desktop session's user, which decides whether a start at log-on gets
// administrator rights (plat::autostart::DesktopUserCanElevate): its elevation type
// ("default": no linked token; "full" or "limited": a half of a split token), the groups it
// holds enabled (the deny-only Administrators of a limited token is not held), and its linked
// token's groups, or the error that reading its linked token gives (TokenLinkedToken).
struct DesktopToken {
    std::string elevation{};
    std::vector<std::string> groups{};
    std::vector<std::string> linkedGroups{};
    DWORD linkedError = 0;
};
// An empty elevation goes back to the default: an administrator's limited token, whose linked
// token holds Administrators.
void SetDesktopUser(const DesktopToken& token);

namespace ras {

struct Connection {
    HRASCONN handle = 0;
    std::wstring entryName;
    std::wstring phonebook;
    std::wstring server;
    std::wstring userName;
    std::string guid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    DWORD ifIndex = 0;
    std::string ipAddress;
    std::string state;  // "dialling" (its dial runs), "connected", "closing", "dropped"
    bool foreign = false;
    bool stuck = false;
};

std::vector<Connection> List();

// The next dial (of that entry only, when entry is not empty) fails with code.
void FailNextDial(DWORD code, const std::wstring& entry = L"");
// The connections of the entry drop (not one being dialled): they leave the
// list and the adapters; their handles report the state disconnected with
// error until hung up.
// Returns the number of connections dropped.
int Drop(const std::wstring& entry, DWORD error = kRasRemoteDisconnection);
// A connection of another program (no phonebook of ours). Returns its handle.
HRASCONN AddForeign(const std::wstring& entryName);
// Hang-ups and "rasdial" leave a stuck entry's connections up.
void SetStuck(const std::wstring& entry, bool stuck);
// Each hang-up leaves the connection visible for this many further looks at
// it (status queries and enumerations) before it is gone. Default 0.
void SetHangUpLinger(int looks);
// How long a dial takes, in milliseconds before the time scale. Default 300.
void SetDialDelay(int milliseconds);
// Dial record sizes that are refused with 632 besides those the system does not
// know (e.g. {2112}, as before Windows 7); empty = none.
void SetRejectedDialSizes(const std::vector<DWORD>& sizes);
// Connection record sizes that enumeration refuses with 632 besides those the
// system does not know; empty = none.
void SetRejectedEnumSizes(const std::vector<DWORD>& sizes);
// The next credential store fails with code (0 = no fault).
void FailSetCredentials(DWORD code);
// Accounts the server accepts; other user names or passwords fail with 691.
// No account added: every account is accepted.
void AddAccount(const std::wstring& userName, const std::wstring& password);
void ClearAccounts();
// The pre-shared key an L2TP server expects (wrong or none stored: 789).
void SetServerPsk(const std::wstring& server, const std::wstring& psk);
// Byte counters of the entry's connections.
void SetStatistics(const std::wstring& entry, DWORD sent, DWORD received);

}  // namespace ras

namespace iphlp {

// Replaces the real adapter list (tunnels are still added); an empty list
// means "no adapter". UseRealAdapters goes back to the machine's adapters.
void SetAdapters(const std::vector<IpAdapterInfo>& adapters);
void UseRealAdapters();
// Every adapter-list read fails with code (0 = no fault).
void FailAdaptersInfo(DWORD code);

// Replaces the real forwarding table as the base under the overlay.
// UseRealRoutes goes back to /proc/net/route.
void SetBaseRoutes(const std::vector<MibIpForwardRow>& rows);
void UseRealRoutes();
// The next create / delete / table read fails with code.
void FailNextCreate(DWORD code);
void FailNextDelete(DWORD code);
void FailNextTableRead(DWORD code);
// Route writes are refused with 5 while denied.
void DenyRouteWrites(bool deny);
// Rows the overlay added and real rows it hides.
std::vector<MibIpForwardRow> AddedRoutes();
std::vector<MibIpForwardRow> HiddenRoutes();

}  // namespace iphlp

namespace registry {

// Paths are "HKLM\..." or "HKCU\..." (also the long hive names).
// Opens of the key and of keys below it fail with 5 while denied.
void Deny(const std::wstring& keyPath, bool deny);
// The key's access list withholds these rights (0: none again): an open or a create of that
// key asking for any of them fails with 5, as on Windows, where a caller asking for more than
// it uses is refused.
void WithholdRights(const std::wstring& keyPath, DWORD rights);
// Removes a key with everything below it; false when it did not exist.
bool RemoveKey(const std::wstring& keyPath);
void SetDword(const std::wstring& keyPath, const std::wstring& name, DWORD value);
void SetString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value);
// Text of a value ("dword:1", "sz:text", "hex:..."); empty when missing.
std::wstring GetValueText(const std::wstring& keyPath, const std::wstring& name);
bool KeyExists(const std::wstring& keyPath);
bool IsVolatile(const std::wstring& keyPath);

}  // namespace registry

namespace scm {

struct Service {
    std::wstring name;
    DWORD state = 0;
    DWORD startType = 0;
    DWORD failStart = 0;
    DWORD processId = 0;  // while not stopped
};

std::vector<Service> List();
// The id of the process the service runs in while it is not stopped.
void SetProcessId(const std::wstring& name, DWORD processId);
// Adds the service when missing.
void SetState(const std::wstring& name, DWORD state);
void SetStartType(const std::wstring& name, DWORD startType);
// Starts of the service fail with code (0 = no fault).
void FailStart(const std::wstring& name, DWORD code);
// Starts go through "start pending" for this many status queries.
void SetStartPendingQueries(const std::wstring& name, int queries);
void Remove(const std::wstring& name);
// Opening the manager fails with 5 while denied.
void DenyManager(bool deny);

}  // namespace scm

namespace certstore {

struct Entry {
    std::string location;  // "LocalMachine" or "CurrentUser"
    std::string store;     // "ROOT" ...
    std::string sha1;
    std::wstring subject;
    std::vector<std::string> usages;  // its enhanced-key-usage property; empty when unset
};

std::vector<Entry> List();
void Clear();
// Opening a machine store fails with 5 while denied.
void DenyMachineStores(bool deny);
// The next add fails with code.
void FailNextAdd(DWORD code);
// The next setting of a certificate's usages fails with code.
void FailNextUsage(DWORD code);

}  // namespace certstore

namespace security {

// The access-control list (SDDL) of a file or folder of the simulated system; "" removes the
// path (it then does not exist).
void SetFileDacl(const std::wstring& path, const std::wstring& sddl);

}  // namespace security

namespace names {

// Another account makes the single-instance name first in the global namespace and keeps it
// (or, for an owner of the program's, another start holds it there), its object owned by
// `ownerSid` (SID text; "" for an owner that cannot be read). Linux only: on Windows the names
// are the system's own.
void TakeFirst(const std::wstring& name, const std::wstring& ownerSid);

// The program's private namespace of the names as every start finds it (Linux only): whether
// the system makes its boundary (false, the default: it has no private namespaces, as Wine),
// the error of making the namespace (0: made), of opening it once it exists (0: opened) and the
// owner (SID text) of the one opened. Where the namespace is had a name lives there and has a
// twin in the global namespace (the one TakeFirst takes), else it lives in the global one only.
struct Namespace {
    bool boundary = false;
    DWORD create = 0;
    DWORD open = 0;
    std::wstring owner;
};
void SetNamespace(const Namespace& state);

}  // namespace names

namespace commands {

struct Record {
    std::vector<std::wstring> argv;
    DWORD result = 0;    // 0 ran, 2 no such program
    DWORD exitCode = 0;  // when it ran
};

std::vector<Record> Log();
// Runs of the program ("rasdial", "net" ...) exit with code and have no effect
// (0 = no fault).
void FailProgram(const std::wstring& program, DWORD exitCode);

}  // namespace commands

}  // namespace sim
}  // namespace plat
