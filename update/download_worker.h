// Fetches the files of a task list one after the other over HTTPS (the WinINet role) and hands
// every event to the callback: opened, data blocks of 1 MiB, done, or a read error (after which
// the same file is fetched again until the callback cancels). Runs on the caller's thread.
//
// A block is handed over only when it is full or the body has ended, so a short read never
// ends a file; a body that ends before its Content-Length is a read error.
#pragma once

#include "kit/sstring.h"
#include "update/i_download.h"

class CDownloadWorker {
public:
    static constexpr int kBlockSize = 1048576;

    // True when every task is done; false on a failure (error text set) or when cancelled.
    bool Run(DownloadTaskList* list, IDownLoad* callback);
    // Stops the worker before the next block; it stays cancelled. Returns 1.
    int Cancel();

    const SOUI::SStringW& GetErrorText() const { return m_strError; }
    int IsCancelled() const { return m_bCancel; }

private:
    // One pass over the list's current task: false on a connection-level failure.
    bool FetchCurrent(DownloadTaskList* list, IDownLoad* callback);

    SOUI::SStringW m_strError;
    int m_bCancel = 0;
};
