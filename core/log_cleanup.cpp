/*
 * Builds the five dated log names to keep by stepping back one day at a time from now and
 * formatting each local date. It then lists the folder and deletes each plain file that is neither
 * one of those names nor holds ".dmp" in its path, counting only the deletions that succeed.
 */
#include "core/log_cleanup.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/thread.h"

namespace {

constexpr std::time_t kDaySeconds = 24 * 3600;
constexpr int kKeptDays = 5;

}  // namespace

std::vector<std::wstring> KeptLogNames(std::time_t now) {
    std::vector<std::wstring> names;
    for (int c = 0; c < kKeptDays; ++c) {
        // Whole days of seconds are subtracted from now: c = 0 is today, and c = 4 is now minus
        // 345600 seconds.
        const std::time_t day = now - c * kDaySeconds;
        std::tm local{};
        plat::LocalTime(day, &local);
        wchar_t date[16] = {};
        std::wcsftime(date, sizeof(date) / sizeof(date[0]), L"%Y%m%d", &local);
        names.push_back(std::wstring(L"log-") + date + L".log");
    }
    return names;
}

int CleanLogFolder(const std::wstring& folder, std::time_t now) {
    const std::vector<std::wstring> kept = KeptLogNames(now);
    std::vector<plat::fs::DirEntry> entries;
    // A folder that cannot be listed deletes nothing and reports 0, the same as a folder with
    // nothing to remove.
    if (plat::fs::List(folder, &entries) != 0)
        return 0;
    int deleted = 0;
    for (const plat::fs::DirEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == L'.' || entry.isDir)
            continue;
        if (std::find(kept.begin(), kept.end(), entry.name) != kept.end())
            continue;
        // The path is a plain concatenation, so folder must already end in its separator.
        const std::wstring path = folder + entry.name;
        // The test is on the whole path, so a folder whose path holds ".dmp" keeps every file in
        // it.
        if (path.find(L".dmp") != std::wstring::npos)
            continue;  // crash dumps (and their report markers) stay
        if (plat::fs::DeleteFile(path) == 0)
            ++deleted;
    }
    return deleted;
}
