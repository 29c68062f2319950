// Runs a program hidden and returns what it wrote.
#pragma once

#include <string>
#include <vector>

#include "kit/sstring.h"

// Runs the program at a path with the arguments (args[0] is the program's own name, as a
// command line starts with it; no command interpreter reads them) and returns everything it
// wrote to its standard output and standard error, once it has closed them. "" when it
// cannot be started.
std::string RunProcessAndCapture(const SOUI::SStringW& program,
                                 const std::vector<std::wstring>& args);
