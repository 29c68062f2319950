// Records and codes of the automatic update, shared with the controller and the login dialog.
#pragma once

#include <string>

#include "kit/sstring.h"

// Status of a failed check (CAutoUpdate::GetStatus).
constexpr int UPDATE_STATUS_LIST_UNREACHABLE = 113;  // no update-list address answered
constexpr int UPDATE_STATUS_SCAN_FAILED = 114;       // the program folder cannot be listed
constexpr int UPDATE_STATUS_PARSE_FAILED = 115;      // the update list is not usable

// Progress codes sent to the sink (IView::OnUpdateProgress). Values: 0 (100), a zero-ended
// wide text (101, 104, 105, 106, 109), an SStringW (112, and 114 from the controller), an
// UpdateProgress (102, 108, 111, 113).
constexpr int UPDATE_SINK_START = 100;
constexpr int UPDATE_SINK_OPENED = 101;
constexpr int UPDATE_SINK_PROGRESS = 102;
constexpr int UPDATE_SINK_ERROR = 104;
constexpr int UPDATE_SINK_FAILED = 105;
constexpr int UPDATE_SINK_RETRY = 106;
constexpr int UPDATE_SINK_UNZIP = 108;
constexpr int UPDATE_SINK_UNZIP_ERROR = 109;
constexpr int UPDATE_SINK_VERIFY = 111;
constexpr int UPDATE_SINK_VERIFY_ERROR = 112;
constexpr int UPDATE_SINK_DONE = 113;
constexpr int UPDATE_SINK_LAUNCH_FAILED = 114;  // sent by the controller

// Error-report codes of the update.
constexpr int REPORT_UPDATE_WORKER = 116;
constexpr int REPORT_UPDATE_FILE = 117;
constexpr int REPORT_UPDATE_DOWNLOAD = 118;
constexpr int REPORT_UPDATE_UNZIP = 119;
constexpr int REPORT_UPDATE_MD5 = 123;

// One "file" of the update list.
struct UpdateFileEntry {
    std::wstring md5;   // lower-case hexadecimal
    std::wstring path;  // relative to the program folder, '\' between parts
    int zip = 0;        // 1: a ZIP archive holding the file at path without ".zip"
};

// One file of the move list: where it goes and its digest.
struct MoveFileEntry {
    std::wstring path;
    std::wstring md5;
};

// The value of the progress codes 102, 108, 111 and 113.
struct UpdateProgress {
    SOUI::SStringW text;
    int percent = 0;
};
