// Names of the crash guard's files in the log folder (shared by the handler and the reports).
#pragma once

namespace crashfiles {

constexpr char kDumpSuffix[] = ".dmp";
// Marks a dump whose crash has not been reported yet: "<dump>.pending".
constexpr char kPendingSuffix[] = ".pending";
// The marker while the crash reporter sends the report: "<dump>.sending". One left behind by
// a reporter that died while sending is sent again at the next start.
constexpr char kSendingSuffix[] = ".sending";
// The single-instance name held by whoever sends a dump's report: this prefix and the dump's
// file name.
constexpr wchar_t kReportLockPrefix[] = L"brimla-crash-report-";

}  // namespace crashfiles
