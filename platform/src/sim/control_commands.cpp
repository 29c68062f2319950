// Control calls for the simulated command runner.
#include <json/json.h>

#include <memory>
#include <sstream>

#include "platform/sim.h"
#include "platform/src/sim/cmd_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace commands {

std::vector<Record> Log() {
    std::string text;
    {
        simstate::Transaction tx;
        text = tx.ReadText(simcmd::kCommandsLog);
    }
    std::vector<Record> out;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        Json::Value value;
        std::string errors;
        // A line that fails to parse, such as a blank or cut-off one, is skipped and does not end
        // the list.
        if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors))
            continue;
        Record record;
        for (const Json::Value& arg : value["argv"]) {
            record.argv.push_back(simutil::FromUtf8(arg.asString()));
        }
        // Missing fields read as 0 instead of failing.
        record.result = value["result"].asUInt();
        record.exitCode = value["exit"].asUInt();
        out.push_back(record);
    }
    return out;
}

void FailProgram(const std::wstring& program, DWORD exitCode) {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(simcmd::kCommandsFile);
    // The name goes through ProgramName, so "C:\Tools\NetSh.EXE" and "netsh" set the same entry.
    const std::string name = simcmd::ProgramName(program);
    // An exit code of 0 removes the entry, which ProgramFault then reads as no fault.
    if (exitCode == 0) {
        file["fail"].removeMember(name);
    } else {
        file["fail"][name] = exitCode;
    }
    tx.Commit();
}

}  // namespace commands
}  // namespace sim
}  // namespace plat
