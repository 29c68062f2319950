// The report side of the crash guard: runs in a healthy process (the next start).
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/crash_guard.h"
#include "common/crash_guard_files.h"
#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "platform/fs.h"
#include "platform/process.h"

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

// Reports one dump's crash: claims it (the marker becomes ".sending") while holding the dump's
// report name, so a reporter and a start never send it both, logs its name and reports it.
// A report that did not reach the service leaves the ".pending" marker for the next start.
// True when the report reached the service.
bool ReportOne(const CrashReportHook& hook, const std::wstring& folder,
               const std::wstring& dumpName) {
    const std::wstring lock = crashfiles::kReportLockPrefix + dumpName;
    if (plat::SingleInstance(lock) != 0)
        return false;  // another process sends it now
    const std::wstring pending = folder + dumpName + Widen(crashfiles::kPendingSuffix);
    const std::wstring sending = folder + dumpName + Widen(crashfiles::kSendingSuffix);
    // The lock is free, so a ".sending" marker is one its reporter left when it died.
    bool sent = false;
    if (plat::fs::MoveReplace(pending, sending) == 0 || plat::fs::Exists(sending, false)) {
        g_logger->Fatal(dumpName.c_str());
        sent = hook(kCrashErrorCode, SOUI::SStringW(dumpName), SOUI::SStringW());
        if (sent)
            plat::fs::DeleteFile(sending);
        else
            plat::fs::MoveReplace(sending, pending);
    }
    plat::ReleaseSingleInstance(lock);
    return sent;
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

    // Dumps with a marker: not reported yet, or left by a reporter that died while sending.
    const std::wstring dump = Widen(crashfiles::kDumpSuffix);
    std::vector<std::wstring> dumpNames;
    for (const plat::fs::DirEntry& entry : entries) {
        for (const char* suffix : {crashfiles::kPendingSuffix, crashfiles::kSendingSuffix}) {
            const std::wstring marker = dump + Widen(suffix);
            if (!entry.isDir && entry.name.size() > marker.size() && EndsWith(entry.name, marker))
                dumpNames.push_back(entry.name.substr(0, entry.name.size() - Widen(suffix).size()));
        }
    }
    std::sort(dumpNames.begin(), dumpNames.end());
    dumpNames.erase(std::unique(dumpNames.begin(), dumpNames.end()), dumpNames.end());

    int sent = 0;
    for (const std::wstring& dumpName : dumpNames) {
        if (ReportOne(hook, folder, dumpName))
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
    // Only a crash not reported yet: its ".pending" marker is there.
    const std::wstring folder = plat::fs::ExeDir() + L"log/";
    if (!plat::fs::Exists(folder + dumpName + Widen(crashfiles::kPendingSuffix), false))
        return false;
    return ReportOne(hook, folder, dumpName);
}

void ReportThreadFailure(const char* what) {
    // Called where an exception was caught, memory perhaps short: nothing may leave here.
    try {
        const SOUI::SStringW message =
            SOUI::SStringW(L"线程异常：") + SOUI::SStringW(AnsiToWide(what ? what : ""));
        g_logger->Error(L"%s", message);
        if (const CrashReportHook hook = CurrentHook())
            hook(kCrashErrorCode, message, SOUI::SStringW());
    } catch (...) {
    }
}
