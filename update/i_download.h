// The download worker's callback interface and the task list it works through.
#pragma once

#include <string>
#include <vector>

#include "kit/sstring.h"

// Events of the download worker.
constexpr int DOWNLOAD_OPENED = 101;  // the file's URL answered 200; its total length is set
constexpr int DOWNLOAD_DATA = 102;    // a block of the file (up to 1 MiB, the last may be empty)
constexpr int DOWNLOAD_DONE = 103;    // the last block was delivered: the file is complete
constexpr int DOWNLOAD_ERROR = 104;   // a read failed; the list's read-error text says why

// One file to fetch.
struct DownloadTask {
    std::wstring path;  // relative path, also the URL's tail
    int done = 0;       // set by the callback on DOWNLOAD_DONE
    int retries = 0;    // kept by the callback
    int total = 0;      // Content-Length of the reply
    int received = 0;   // kept by the callback
};

struct DownloadTaskList {
    SOUI::SStringW baseUrl;
    int current = 0;  // the task being fetched
    std::vector<DownloadTask> tasks;
    SOUI::SStringW readError;
};

class IDownLoad {
public:
    virtual ~IDownLoad() = default;
    // One event of the worker for the list's current task; the result is not used.
    virtual int OnDownload(const void* /*buffer*/, int /*length*/, DownloadTaskList* /*list*/,
                           int /*code*/) {
        return 1;
    }
};
