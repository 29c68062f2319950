#include "support/stand_in_mover.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

#ifdef _WIN32

namespace {

std::string StandIn(const std::string& task) {
    const std::string path = BRIMLA_BINARY_DIR "/stand_in_mover.exe";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("no stand-in mover at " + path);
    return bytes + "\nBRIMLA-STAND-IN-MOVER " + task + "\n";
}

}  // namespace

std::string CountingMover() {
    return StandIn("count mover.ran");
}

std::string MarkingMover(const std::string& word, const std::string& file) {
    return StandIn("mark " + word + " " + file);
}

std::string NameProbeMover(const std::wstring& name, const std::string&) {
    return StandIn("name " + std::string(name.begin(), name.end()) + " mover.ran");
}

UnstartableMover BrokenMover() {
    return {"not a program\n", 193};  // ERROR_BAD_EXE_FORMAT
}

#else

// $# is the argument count, so a mover started with two arguments writes "2".
std::string CountingMover() {
    return "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/mover.ran\"\n";
}

std::string MarkingMover(const std::string& word, const std::string& file) {
    return "#!/bin/sh\necho " + word + " > \"$(dirname \"$0\")/" + file + "\"\n";
}

// The lock is tried with a non-blocking flock around a no-op command. The answer is written to
// mover.tmp and then renamed, so a reader polling mover.ran never sees it half written.
std::string NameProbeMover(const std::wstring&, const std::string& lockFile) {
    return "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nif flock -n \"" + lockFile +
           "\" true; then s=free; else s=held; fi\n"
           "echo \"$s\" > \"$d/mover.tmp\"\n"
           "mv \"$d/mover.tmp\" \"$d/mover.ran\"\n";
}

UnstartableMover BrokenMover() {
    return {"#!/nonexistent/interpreter\n", 2};  // the interpreter is missing
}

#endif

}  // namespace testsupport
