/*
 * Downloads each unfinished file of a task list in turn over HTTP and streams it to an IDownLoad
 * callback as OPENED, DATA, DONE and ERROR events. Run picks the first task not marked done, so a
 * task that hit a read error is fetched again on the next round. A failure to open the session or
 * URL, to query the status or length, or a status other than 200 ends the run with m_strError set.
 * One deadline covers the whole run, and m_received, the bytes of finished files, limits what
 * later files may use of the total bound. Cancellation comes from Cancel or from the cancel check,
 * which is looked at between steps.
 */
#include "update/download_worker.h"

#include <algorithm>
#include <vector>

#include "platform/inet.h"
#include "platform/thread.h"
#include "update/update_source.h"

namespace {

constexpr wchar_t kOpenError[] = L"InternetOpen  error：%d   %s";
constexpr wchar_t kOpenUrlError[] = L"InternetOpenUrl  error：%d   %s";
constexpr wchar_t kStatusQueryError[] = L"HttpQueryInfo HTTP_QUERY_STATUS_CODE error：%d   %s";
constexpr wchar_t kStatusError[] = L"states ：%d  %s";
constexpr wchar_t kLengthQueryError[] = L"HttpQueryInfo HTTP_QUERY_CONTENT_LENGTH error：%d   %s";
constexpr wchar_t kReadError[] = L"InternetReadFile error:%d";

int NextOpenTask(const DownloadTaskList& list) {
    for (size_t i = 0; i < list.tasks.size(); ++i) {
        if (!list.tasks[i].done)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int CDownloadWorker::Cancel() {
    m_bCancel = 1;
    return 1;
}

int CDownloadWorker::IsCancelled() const {
    return m_bCancel || (m_cancelCheck && m_cancelCheck()) ? 1 : 0;
}

bool CDownloadWorker::Run(DownloadTaskList* list, IDownLoad* callback) {
    // The deadline is set once for the run, not per file, so retries spend the same time.
    m_deadline =
        std::chrono::steady_clock::now() + plat::NetworkDuration(kUpdateDownloadDeadlineMs);
    m_received = 0;
    for (;;) {
        if (IsCancelled())
            return false;
        const int index = NextOpenTask(*list);
        if (index < 0)
            return true;
        list->current = index;
        if (!FetchCurrent(list, callback))
            return false;
    }
}

bool CDownloadWorker::FetchCurrent(DownloadTaskList* list, IDownLoad* callback) {
    DownloadTask& task = list->tasks[static_cast<size_t>(list->current)];
    const SOUI::SStringW path(task.path.c_str());
    const std::wstring url = UpdateFileUrl(list->baseUrl.str(), task.path);

    plat::inet::Session session;
    if (const plat::DWORD e = OpenUpdateSession(&session)) {
        m_strError.Format(kOpenError, static_cast<int>(e), path);
        return false;
    }
    session.SetDeadline(m_deadline);
    // The body limit is the file bound or what is left of the total after finished files,
    // whichever is smaller.
    session.SetMaxBody(std::min(kUpdateFileMaxBytes, kUpdateTotalMaxBytes - m_received));
    session.SetCancelCheck(m_cancelCheck);
    plat::inet::UrlHandle handle;
    if (const plat::DWORD e = handle.Open(session, url, plat::inet::kFlagReload)) {
        m_strError.Format(kOpenUrlError, static_cast<int>(e), path);
        return false;
    }
    plat::DWORD status = 0;
    if (const plat::DWORD e = handle.QueryStatusCode(&status)) {
        m_strError.Format(kStatusQueryError, static_cast<int>(e), path);
        return false;
    }
    // Any status but 200 ends the whole run, not only this task.
    if (status != 200) {
        m_strError.Format(kStatusError, static_cast<int>(status), path);
        return false;
    }
    plat::DWORD length = 0;
    if (const plat::DWORD e = handle.QueryContentLength(&length)) {
        m_strError.Format(kLengthQueryError, static_cast<int>(e), path);
        return false;
    }
    task.total = static_cast<int>(length);
    callback->OnDownload(nullptr, 0, list, DOWNLOAD_OPENED);

    // Each block is filled until it is full or the body ends (a read of 0 bytes): a read that
    // gives fewer bytes than asked is no end of the file.
    std::vector<char> block(kBlockSize);
    uint64_t delivered = 0;
    while (!IsCancelled()) {
        int filled = 0;
        bool atEnd = false;
        plat::DWORD error = 0;
        while (filled < kBlockSize) {
            plat::DWORD got = 0;
            error = handle.Read(block.data() + filled,
                                static_cast<plat::DWORD>(kBlockSize - filled), &got);
            if (error)
                break;
            if (got == 0) {
                atEnd = true;
                break;
            }
            filled += static_cast<int>(got);
        }
        // E.g. a length of 1000 with 600 bytes delivered when the body ends counts as a read
        // error, so the task is tried again.
        if (!error && atEnd && delivered + static_cast<uint64_t>(filled) != length)
            error = plat::kHttpConnectionError;  // the body ended before its length
        if (error) {
            list->readError.Format(kReadError, static_cast<int>(error));
            callback->OnDownload(nullptr, 0, list, DOWNLOAD_ERROR);
            break;
        }
        // The last block can be empty; it is still passed as DATA before DONE.
        callback->OnDownload(block.data(), filled, list, DOWNLOAD_DATA);
        delivered += static_cast<uint64_t>(filled);
        if (IsCancelled())
            break;
        if (atEnd) {
            m_received += delivered;
            callback->OnDownload(nullptr, 0, list, DOWNLOAD_DONE);
            break;
        }
    }
    handle.Close();
    // Returns true after a read error too, so Run goes on and picks this unfinished task again;
    // after a cancel, Run's own check returns false.
    return true;
}
