// Simulated hidden commands: the known system programs act on the simulated
// RAS connections and services; nothing is ever handed to a shell.
#include <json/json.h>

#include "platform/cmdrunner.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/src/sim/cmd_world.h"
#include "platform/src/sim/ras_world.h"
#include "platform/src/sim/scm_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;
constexpr DWORD kNetFailed = 2;  // exit code of "net" on failure
constexpr DWORD kRasdialNotConnected = 1;

using simstate::Transaction;
using simutil::LowerA;
using simutil::ToUtf8;

// The match is case-insensitive and exact, so "/D" matches "/d".
bool IsSwitch(const std::string& arg, std::initializer_list<const char*> names) {
    const std::string lower = LowerA(arg);
    for (const char* name : names) {
        if (lower == name)
            return true;
    }
    return false;
}

// "rasdial <entry> /disconnect", "rasdial /disconnect": hang-ups by name.
DWORD Rasdial(Transaction& tx, const std::vector<std::string>& args) {
    Json::Value& ras = tx.Edit(simras::kRasFile);
    const bool hangUp = !args.empty() && IsSwitch(args.back(), {"/disconnect", "/d"});
    // With no arguments rasdial lists connections and succeeds. Anything that is not a hang-up, or
    // has more than an entry plus the switch, fails as an unknown entry.
    if (args.empty())
        return 0;  // lists the connections
    if (!hangUp || args.size() > 2)
        return kRasCannotFindPhonebookEntry;  // no dialling here
    // One argument (just the switch) hangs up every connection; two hang up only those whose entry
    // matches case-insensitively.
    const bool all = args.size() == 1;
    const std::string entry = all ? std::string() : LowerA(args[0]);
    bool any = false;
    // Walked from the end, so any change HangUpAt makes at i leaves the lower indices, not yet
    // visited, in place.
    for (int i = static_cast<int>(ras["connections"].size()) - 1; i >= 0; --i) {
        const Json::Value& conn = ras["connections"][static_cast<Json::ArrayIndex>(i)];
        if (!all && LowerA(conn["entry"].asString()) != entry)
            continue;
        // Connections already dropped are skipped and do not count as hung up.
        if (conn["state"].asString() == simras::kStateDropped)
            continue;
        simras::HangUpAt(ras, i);
        any = true;
    }
    // rasdial exits with 1 when no connection matched.
    return any ? 0 : kRasdialNotConnected;
}

// "net start <service>", "net stop <service>".
DWORD Net(Transaction& tx, const std::vector<std::string>& args) {
    if (args.empty())
        return kNetFailed;
    const std::string verb = LowerA(args[0]);
    if (verb != "start" && verb != "stop")
        return kNetFailed;
    if (args.size() == 1)
        return 0;  // lists the services
    // Starting or stopping needs elevation; otherwise net fails with exit code 2.
    if (!Config().elevated)
        return kNetFailed;
    Json::Value* service =
        simscm::FindService(tx.Edit(simscm::kServicesFile), simutil::FromUtf8(args[1]));
    if (!service)
        return kNetFailed;
    // Any service error collapses into net's single failure code.
    const DWORD result = verb == "start" ? simscm::Start(*service) : simscm::Stop(*service);
    return result == 0 ? 0 : kNetFailed;
}

class SimCommandRunner : public ICommandRunner {
public:
    DWORD Run(const std::vector<std::wstring>& argv, DWORD* exitCode) override {
        if (argv.empty())
            return kErrorInvalidParameter;
        std::vector<std::string> args;
        // argv[0] names the program; only the rest become arguments.
        for (size_t i = 1; i < argv.size(); ++i)
            args.push_back(ToUtf8(argv[i]));
        const std::string program = simcmd::ProgramName(argv[0]);

        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        DWORD result = 0;
        DWORD code = 0;
        // An injected fault becomes the program's exit code, but only after the checks for refused
        // and unknown programs.
        const DWORD fault = simcmd::ProgramFault(tx, program);
        // Refusal and a missing program are errors of running rather than exit codes, so *exitCode
        // is left untouched.
        if (simcmd::IsRefused(program)) {
            result = kErrorAccessDenied;
        } else if (!simcmd::IsKnown(program)) {
            result = kErrorFileNotFound;
        } else if (fault != 0) {
            code = fault;
        } else if (program == "rasdial") {
            code = Rasdial(tx, args);
        } else if (program == "net") {
            code = Net(tx, args);
        }
        // Every attempt, refused or not, is recorded in the same transaction as its effects; a
        // failed commit drops both and returns an internal error.
        simcmd::Record(tx, argv, result, code);
        if (!tx.Commit())
            return kErrorInternal;
        if (result == 0 && exitCode)
            *exitCode = code;
        return result;
    }
};

}  // namespace

ICommandRunner& CommandRunner() {
    static SimCommandRunner runner;
    return runner;
}

}  // namespace plat
