// The report side of the crash guard: runs in a healthy process (the next start).
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/crash_guard.h"
#include "common/crash_guard_files.h"
#include "common/masked_logger.h"
#include "platform/fs.h"

namespace {

struct HookHolder {
    std::mutex lock;
    CrashReportHook hook;
};

HookHolder& Holder() {
    static HookHolder holder;
    return holder;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::wstring Widen(const char* ascii) {
    const std::string text(ascii);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

void SetCrashReportHook(CrashReportHook hook) {
    HookHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    holder.hook = std::move(hook);
}

int ReportPendingCrashes() {
    CrashReportHook hook;
    {
        HookHolder& holder = Holder();
        std::lock_guard<std::mutex> hold(holder.lock);
        hook = holder.hook;
    }
    if (!hook)
        return 0;

    const std::wstring folder = plat::fs::ExeDir() + L"log/";
    std::vector<plat::fs::DirEntry> entries;
    if (plat::fs::List(folder, &entries) != 0)
        return 0;

    const std::wstring pending = Widen(crashfiles::kDumpSuffix) + Widen(crashfiles::kPendingSuffix);
    std::vector<std::wstring> markers;
    for (const plat::fs::DirEntry& entry : entries) {
        if (!entry.isDir && EndsWith(entry.name, pending))
            markers.push_back(entry.name);
    }
    std::sort(markers.begin(), markers.end());

    int sent = 0;
    for (const std::wstring& marker : markers) {
        const std::wstring dumpName =
            marker.substr(0, marker.size() - Widen(crashfiles::kPendingSuffix).size());
        g_logger->Fatal(dumpName.c_str());
        if (!hook(kCrashErrorCode, SOUI::SStringW(dumpName), SOUI::SStringW()))
            continue;
        plat::fs::DeleteFile(folder + marker);
        ++sent;
    }
    return sent;
}
