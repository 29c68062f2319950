// The clean-up of the log folder at start: the dated logs of the last five days and the crash
// dumps stay, everything else goes.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The names of the dated logs that stay: "log-YYYYMMDD.log" for the local date of `now` and
// of the four days before, newest first.
std::vector<std::wstring> KeptLogNames(std::time_t now);

// Removes every file of `folder` (with its trailing separator) except those whose names begin
// with ".", the kept dated logs (exact names) and files whose path holds ".dmp". Folders stay;
// a file that cannot be deleted stays too. Returns how many files were deleted.
int CleanLogFolder(const std::wstring& folder, std::time_t now);
