// The crash side of the crash guard. Everything the filter needs is prepared at install; the
// filter itself calls only the platform's filter-safe functions and allocates nothing.
#include "common/crash_guard.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

#include "common/app_version.h"
#include "common/crash_guard_files.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace {

constexpr size_t kPathRoom = 4096;

// Prepared at install, read by the filter.
struct CrashSetup {
    char folder[kPathRoom] = {};  // the log folder, with its trailing '/'
    char version[32] = {};
};

CrashSetup g_setup;
std::atomic<bool> g_claimed{false};

// The top-level exception filter's role.
void CrashDumpFilter(const plat::crash::CrashRecord& record) {
    const plat::SystemTime now = plat::crash::CrashLocalTime();
    char stampBuffer[32];
    plat::crash::CrashText stamp(stampBuffer, sizeof(stampBuffer));
    stamp.Number(now.wYear, 4).Number(now.wMonth, 2).Number(now.wDay, 2).Add("-");
    stamp.Number(now.wHour, 2).Number(now.wMinute, 2).Number(now.wSecond, 2);

    char pathBuffer[kPathRoom + 128];
    plat::crash::CrashText path(pathBuffer, sizeof(pathBuffer));
    path.Add(g_setup.folder).Add("v").Add(g_setup.version).Add("-").Add(stamp.c_str());
    path.Add("-").Number(record.processId).Add("-").Number(record.threadId);
    path.Add(crashfiles::kDumpSuffix);
    if (path.full())
        return;

    plat::crash::CreateCrashDirectory(g_setup.folder);  // an existing folder is fine
    plat::crash::CrashFile file = plat::crash::kNoCrashFile;
    if (plat::crash::CreateCrashFile(path.c_str(), &file) != 0)
        return;
    char headBuffer[128];
    plat::crash::CrashText head(headBuffer, sizeof(headBuffer));
    head.Add("BRIMLA CRASH DUMP\nversion: ").Add(g_setup.version);
    head.Add("\ntime: ").Add(stamp.c_str()).Add("\n");
    plat::crash::WriteCrashFile(file, head.c_str(), head.length());
    plat::crash::WriteCrashDump(file, record);
    plat::crash::CloseCrashFile(file);

    // The record the reporter, or else the next start, reports from.
    char markerBuffer[kPathRoom + 160];
    plat::crash::CrashText marker(markerBuffer, sizeof(markerBuffer));
    marker.Add(path.c_str()).Add(crashfiles::kPendingSuffix);
    if (plat::crash::CreateCrashFile(marker.c_str(), &file) != 0)
        return;
    plat::crash::CloseCrashFile(file);

    plat::crash::StartCrashReporter(path.c_str(), nullptr);
}

void CopyText(char* out, size_t room, const std::string& text) {
    const size_t n = text.size() < room - 1 ? text.size() : room - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

CCrashGuard::CCrashGuard(bool watchLater) {
    // The filter of an installed guard may run at any moment: leave its setup alone.
    bool expected = false;
    if (!g_claimed.compare_exchange_strong(expected, true))
        return;
    const std::wstring folder = plat::fs::ExeDir() + L"log/";
    CopyText(g_setup.folder, sizeof(g_setup.folder), plat::fs::Path(folder).native());
    CopyText(g_setup.version, sizeof(g_setup.version), GetAppVersionResource().text);
    m_installed = plat::crash::InstallCrashFilter(CrashDumpFilter, watchLater) == 0;
    if (!m_installed) {
        g_claimed = false;
        return;
    }
    plat::SetThreadFailureHandler(ReportThreadFailure);
}

void CCrashGuard::StartWatch() {
    if (m_installed)
        plat::crash::StartCrashFilterWatch();
}

CCrashGuard::~CCrashGuard() {
    if (!m_installed)
        return;
    plat::SetThreadFailureHandler(nullptr);
    plat::crash::RemoveCrashFilter();
    g_claimed = false;
}

void SetCrashReporter(const std::vector<std::wstring>& args) {
    plat::crash::SetCrashReporter(plat::fs::ExePath(), args);
}
