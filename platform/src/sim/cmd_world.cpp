/*
 * Derives a program's short name from a path, sorts names into refused or known programs, reads
 * per-program faults, and appends run records, all inside a caller's transaction. IsRefused,
 * IsKnown and ProgramFault compare against lower-case names without ".exe", the form ProgramName
 * gives. Record writes each run as one compact JSON object on its own line of the log.
 */
#include "platform/src/sim/cmd_world.h"

#include <json/json.h>

#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simcmd {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first so the offset for compare cannot wrap below zero; a tail longer
    // than the text never matches.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ProgramName(const std::wstring& path) {
    // Lower-casing first lets "RASDIAL.EXE" pass the ".exe" test. Both '\' and '/' count as
    // separators, so "C:/tools\net.exe" gives "net".
    std::string name = simutil::LowerA(simutil::ToUtf8(path));
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Only ".exe" is stripped; other extensions such as ".bat" stay so IsRefused can see them.
    if (EndsWith(name, ".exe"))
        name.resize(name.size() - 4);
    return name;
}

bool IsRefused(const std::string& program) {
    return program == "cmd" || program == "powershell" || program == "pwsh" || program == "sh" ||
           program == "bash" || EndsWith(program, ".bat") || EndsWith(program, ".cmd");
}

bool IsKnown(const std::string& program) {
    for (const char* known :
         {"rasdial", "net", "cacls", "icacls", "netsh", "gpupdate", "taskkill", "ipconfig"}) {
        if (program == known)
            return true;
    }
    return false;
}

DWORD ProgramFault(simstate::Transaction& tx, const std::string& program) {
    // A program with no entry under "fail" reads as a null value, which asUInt turns into 0,
    // meaning no fault.
    return tx.Get(kCommandsFile)["fail"][program].asUInt();
}

void Record(simstate::Transaction& tx, const std::vector<std::wstring>& argv, DWORD result,
            DWORD exitCode) {
    Json::Value line(Json::objectValue);
    Json::Value& args = line["argv"] = Json::Value(Json::arrayValue);
    for (const std::wstring& arg : argv)
        args.append(simutil::ToUtf8(arg));
    line["result"] = result;
    line["exit"] = exitCode;
    line["time"] = Json::Int64(simutil::NowMs());
    Json::StreamWriterBuilder builder;
    // Empty indentation writes the object on one line, which keeps one record per line of the log.
    builder["indentation"] = "";
    tx.AppendLine(kCommandsLog, Json::writeString(builder, line));
}

}  // namespace simcmd
}  // namespace plat
