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

CrashReportHook CurrentHook() {
    HookHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    return holder.hook;
}

}  // namespace

void SetCrashReportHook(CrashReportHook hook) {
    HookHolder& holder = Holder();
    std::lock_guard<std::mutex> hold(holder.lock);
    holder.hook = std::move(hook);
}

int ReportPendingCrashes() {
    const CrashReportHook hook = CurrentHook();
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

bool ReportCrashNow(const std::wstring& dumpPath) {
    const CrashReportHook hook = CurrentHook();
    if (!hook)
        return false;
    const size_t cut = dumpPath.find_last_of(L"/\\");
    const std::wstring dumpName = cut == std::wstring::npos ? dumpPath : dumpPath.substr(cut + 1);
    if (dumpName.size() <= Widen(crashfiles::kDumpSuffix).size() ||
        !EndsWith(dumpName, Widen(crashfiles::kDumpSuffix)))
        return false;

    // Taking the marker away claims the crash: a start running now does not report it too.
    const std::wstring folder = plat::fs::ExeDir() + L"log/";
    const std::wstring pending = folder + dumpName + Widen(crashfiles::kPendingSuffix);
    const std::wstring sending = folder + dumpName + Widen(crashfiles::kSendingSuffix);
    if (plat::fs::MoveReplace(pending, sending) != 0)
        return false;
    g_logger->Fatal(dumpName.c_str());
    const bool sent = hook(kCrashErrorCode, SOUI::SStringW(dumpName), SOUI::SStringW());
    if (sent)
        plat::fs::DeleteFile(sending);
    else
        plat::fs::MoveReplace(sending, pending);  // for the next start
    return sent;
}
