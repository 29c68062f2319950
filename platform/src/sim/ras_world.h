// The simulated RAS connections as kept in "ras.json", shared by the RAS
// backend, the adapter list, the command runner and the control calls. Every
// function works on the file's content inside a state transaction.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "platform/iphlp.h"
#include "platform/ras.h"

namespace plat {
namespace simras {

constexpr const char kRasFile[] = "ras.json";

// Connection states in the file.
constexpr const char kStateDialling[] = "dialling";  // listed while its dial runs
constexpr const char kStateConnected[] = "connected";
constexpr const char kStateClosing[] = "closing";
constexpr const char kStateDropped[] = "dropped";

// A new machine-wide handle.
HRASCONN NewHandle(Json::Value& ras);

// An interface index no adapter of this machine has.
DWORD NewIfIndex(Json::Value& ras);

// Next tunnel address ("10.255.x.y").
std::string NewTunnelAddress(Json::Value& ras);

// Index into ras["connections"] of the handle; -1 when unknown.
int FindConnection(const Json::Value& ras, HRASCONN handle);

// Whether the entry's connections are stuck (hang-ups leave them up).
bool IsStuck(const Json::Value& ras, const std::string& entryUtf8);

// Whether the connection is a dial whose process has ended (it will never
// finish; such a record counts as gone).
bool IsAbandonedDial(const Json::Value& conn);

// One look at the connection at index: a closing connection uses up one look
// of its linger and is removed when none is left, and an abandoned dial is
// removed. Returns whether it is still up (connected, closing and still
// visible, or being dialled: the system lists a connection that is still
// connecting). Dropped ones are not up.
bool LookAt(Json::Value& ras, int index);

// Hangs the connection at index up: it leaves at once, or with a linger it
// closes over the next looks; a stuck one stays up. A dial in progress is cut
// (its Dial call returns 619).
void HangUpAt(Json::Value& ras, int index);

// Device name of a VPN strategy ("WAN Miniport (IKEv2)" ...).
std::string DeviceName(DWORD strategy);

// Adapters of the connections that are up (no look is used).
std::vector<IpAdapterInfo> TunnelAdapters(const Json::Value& ras);

// Whether a connection that is up uses that interface index.
bool IsTunnelIfIndex(const Json::Value& ras, DWORD ifIndex);

}  // namespace simras
}  // namespace plat
