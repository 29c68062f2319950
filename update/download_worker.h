// Fetches the files of a task list one after the other over HTTPS (the WinINet role) and hands
// every event to the callback: opened, data blocks of 1 MiB, done, or a read error (after which
// the same file is fetched again until the callback cancels). Runs on the caller's thread.
//
// A block is handed over only when it is full or the body has ended, so a short read never
// ends a file; a body that ends before its Content-Length is a read error.
//
// Bounds (update_source.h): a file whose reply declares more than the file bound, or more than
// is left of the whole update's bound, is refused before any of it is read; all the files,
// retries included, must be in before the download's deadline; the cancel check (the program
// quits) cancels the worker, between its waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "kit/sstring.h"
#include "update/i_download.h"

class CDownloadWorker {
public:
    static constexpr int kBlockSize = 1048576;

    // True when every task is done; false on a failure (error text set) or when cancelled.
    bool Run(DownloadTaskList* list, IDownLoad* callback);
    // Stops the worker before the next block; it stays cancelled. Returns 1.
    int Cancel();
    // Asked between the transfer's waits (any thread's flag); true cancels the worker.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelCheck = std::move(cancelled); }

    const SOUI::SStringW& GetErrorText() const { return m_strError; }
    int IsCancelled() const;

private:
    // One pass over the list's current task: false on a connection-level failure.
    bool FetchCurrent(DownloadTaskList* list, IDownLoad* callback);

    SOUI::SStringW m_strError;
    int m_bCancel = 0;
    std::function<bool()> m_cancelCheck;
    std::chrono::steady_clock::time_point m_deadline;
    uint64_t m_received = 0;  // body bytes of every file so far
};
