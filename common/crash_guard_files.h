// Names of the crash guard's files in the log folder (shared by the handler and the reports).
#pragma once

namespace crashfiles {

constexpr char kDumpSuffix[] = ".dmp";
// Marks a dump whose crash has not been reported yet: "<dump>.pending".
constexpr char kPendingSuffix[] = ".pending";
// The marker while the crash reporter sends the report: "<dump>.sending".
constexpr char kSendingSuffix[] = ".sending";

}  // namespace crashfiles
