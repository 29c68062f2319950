// Control calls for the simulated RAS.
#include "platform/sim.h"
#include "platform/src/sim/phonebook.h"
#include "platform/src/sim/ras_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace ras {
namespace {

using simutil::FromUtf8;
using simutil::LowerA;
using simutil::ToUtf8;

// Runs fn on ras.json and saves it.
template <typename Fn>
auto Change(Fn fn) {
    // fn must return a value for auto result to compile, which is why calls with nothing to report
    // return 0. The result is taken before Commit, from the edited data.
    simstate::Transaction tx;
    Json::Value& ras = tx.Edit(simras::kRasFile);
    auto result = fn(ras);
    tx.Commit();
    return result;
}

Json::Value SizeList(const std::vector<DWORD>& sizes) {
    Json::Value list(Json::arrayValue);
    for (const DWORD size : sizes)
        list.append(size);
    return list;
}

// Entry names match case-insensitively: the stored UTF-8 name and the wide name are both
// lower-cased and then compared.
bool SameEntry(const Json::Value& conn, const std::wstring& entry) {
    return LowerA(conn["entry"].asString()) == LowerA(ToUtf8(entry));
}

}  // namespace

std::vector<Connection> List() {
    simstate::Transaction tx;
    const Json::Value& ras = tx.Get(simras::kRasFile);
    std::vector<Connection> out;
    for (const Json::Value& conn : ras["connections"]) {
        // Dials that simras::IsAbandonedDial reports are left out of the list.
        if (simras::IsAbandonedDial(conn))
            continue;
        Connection c;
        // The handle is stored as a 64-bit number and cast back to HRASCONN here.
        c.handle = static_cast<HRASCONN>(conn["handle"].asUInt64());
        c.entryName = FromUtf8(conn["entry"].asString());
        c.phonebook = FromUtf8(conn["phonebook"].asString());
        c.server = FromUtf8(conn["server"].asString());
        c.userName = FromUtf8(conn["user"].asString());
        c.guid = conn["guid"].asString();
        c.ifIndex = conn["ifIndex"].asUInt();
        c.ipAddress = conn["ip"].asString();
        c.state = conn["state"].asString();
        c.foreign = conn["foreign"].asBool();
        // stuck comes from the file-wide stuck list, looked up by entry name, not from the
        // connection record.
        c.stuck = simras::IsStuck(ras, conn["entry"].asString());
        out.push_back(c);
    }
    return out;
}

void FailNextDial(DWORD code, const std::wstring& entry) {
    Change([&](Json::Value& ras) {
        Json::Value fault(Json::objectValue);
        fault["code"] = code;
        fault["entry"] = ToUtf8(entry);
        // Each call appends another fault to the failNext array, so repeated calls add up rather
        // than replace each other.
        ras["faults"]["failNext"].append(fault);
        return 0;
    });
}

// Sets every matching connection that is neither dialling nor already dropped to dropped, with the
// given error. It returns how many changed, so 0 means no live match.
int Drop(const std::wstring& entry, DWORD error) {
    return Change([&](Json::Value& ras) {
        int dropped = 0;
        for (Json::Value& conn : ras["connections"]) {
            const std::string state = conn["state"].asString();
            if (!SameEntry(conn, entry) || state == simras::kStateDropped ||
                state == simras::kStateDialling) {
                continue;
            }
            conn["state"] = simras::kStateDropped;
            conn["error"] = error;
            ++dropped;
        }
        return dropped;
    });
}

// Adds a connected record marked foreign, with empty server and user and a fresh handle, interface
// index, address and GUID from simras. The returned handle is the one stored.
HRASCONN AddForeign(const std::wstring& entryName) {
    return Change([&](Json::Value& ras) {
        Json::Value record(Json::objectValue);
        const HRASCONN handle = simras::NewHandle(ras);
        record["handle"] = Json::UInt64(handle);
        record["entry"] = ToUtf8(entryName);
        record["phonebook"] = "C:\\ProgramData\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";
        record["server"] = "";
        record["user"] = "";
        record["strategy"] = 7;
        record["guid"] = simras::RandomGuid();
        record["ifIndex"] = simras::NewIfIndex(ras);
        record["ip"] = simras::NewTunnelAddress(ras);
        record["state"] = simras::kStateConnected;
        record["foreign"] = true;
        record["createdMs"] = Json::Int64(simutil::NowMs());
        ras["connections"].append(record);
        return handle;
    });
}

void SetStuck(const std::wstring& entry, bool stuck) {
    Change([&](Json::Value& ras) {
        // Rebuilds the list without any case-insensitive match of entry, then appends entry once
        // if stuck. The list therefore never holds it twice, and false simply removes it.
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& name : ras["stuck"]) {
            if (LowerA(name.asString()) != LowerA(ToUtf8(entry)))
                kept.append(name);
        }
        if (stuck)
            kept.append(ToUtf8(entry));
        ras["stuck"] = kept;
        return 0;
    });
}

void SetHangUpLinger(int looks) {
    Change([&](Json::Value& ras) {
        // Negative counts are stored as 0.
        ras["faults"]["hangUpLinger"] = looks > 0 ? looks : 0;
        return 0;
    });
}

void SetDialDelay(int milliseconds) {
    Change([&](Json::Value& ras) {
        // Negative delays are stored as 0.
        ras["faults"]["dialDelayMs"] = milliseconds > 0 ? milliseconds : 0;
        return 0;
    });
}

void SetRejectedDialSizes(const std::vector<DWORD>& sizes) {
    Change([&](Json::Value& ras) {
        // The list is replaced as a whole; an empty vector stores an empty list.
        ras["faults"]["rejectDialSizes"] = SizeList(sizes);
        return 0;
    });
}

void SetRejectedEnumSizes(const std::vector<DWORD>& sizes) {
    Change([&](Json::Value& ras) {
        ras["faults"]["rejectEnumSizes"] = SizeList(sizes);
        return 0;
    });
}

void FailSetCredentials(DWORD code) {
    Change([&](Json::Value& ras) {
        // A zero code removes the fault; any other code is stored.
        if (code == 0) {
            ras["faults"].removeMember("failSetCredentials");
        } else {
            ras["faults"]["failSetCredentials"] = code;
        }
        return 0;
    });
}

void AddAccount(const std::wstring& userName, const std::wstring& password) {
    Change([&](Json::Value& ras) {
        Json::Value account(Json::objectValue);
        account["user"] = ToUtf8(userName);
        account["passwordHash"] = simutil::SecretHash(password);
        // Accounts are appended without checking for an existing user, so adding a name twice
        // keeps both records. The password is stored only as its simutil::SecretHash.
        ras["accounts"].append(account);
        return 0;
    });
}

void ClearAccounts() {
    Change([&](Json::Value& ras) {
        ras.removeMember("accounts");
        return 0;
    });
}

void SetServerPsk(const std::wstring& server, const std::wstring& psk) {
    Change([&](Json::Value& ras) {
        // An empty psk removes the server's entry. The server name is used as given, case
        // included, so differently cased names are separate entries.
        if (psk.empty()) {
            ras["serverPsk"].removeMember(ToUtf8(server));
        } else {
            ras["serverPsk"][ToUtf8(server)] = simutil::SecretHash(psk);
        }
        return 0;
    });
}

void SetStatistics(const std::wstring& entry, DWORD sent, DWORD received) {
    Change([&](Json::Value& ras) {
        // Sets the counters on every record with a matching entry name, dropped ones included;
        // with no match, nothing changes.
        for (Json::Value& conn : ras["connections"]) {
            if (!SameEntry(conn, entry))
                continue;
            conn["sent"] = sent;
            conn["received"] = received;
        }
        return 0;
    });
}

}  // namespace ras
}  // namespace sim
}  // namespace plat
