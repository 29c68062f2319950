// Turns resource files into a C++ source of byte arrays and one registration function.
#pragma once

#include <string>
#include <vector>

namespace rescomp {

struct EmbeddedFile {
    std::string type;  // "PNG", "LAYOUT", ...
    std::string name;  // the resource name, as "<type>:<name>" looks it up
    std::string path;
};

// Reads a manifest: one "TYPE:NAME=path" a line; empty lines are skipped.
// Throws std::runtime_error on a malformed line.
std::vector<EmbeddedFile> ReadManifest(const std::string& text);

// The source of `void <function>(SOUI::SResProviderMem& provider)` adding every file.
std::string EmbedSource(const std::vector<EmbeddedFile>& files, const std::string& function);

}  // namespace rescomp
