// CAutoUpdate: the download and its events.
#include "common/masked_logger.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "service/error_reporter.h"
#include "update/auto_update.h"
#include "update/move_list/move_list.h"

namespace {

constexpr int kMaxRetries = 3;
constexpr float kDownloadShare = 80.0f;

}  // namespace

// Events reach the view only after DoUpdate has set m_pView; before that they are dropped.
void CAutoUpdate::Send(int code, intptr_t value) const {
    if (m_pView)
        m_pView->OnUpdateProgress(code, value);
}

void CAutoUpdate::SendText(int code, const SOUI::SStringW& text) const {
    // The view gets a pointer to the string's characters that is valid only during the call, so it
    // must copy the text to keep it.
    Send(code, reinterpret_cast<intptr_t>(text.c_str()));
}

void CAutoUpdate::SendProgress(int code, const SOUI::SStringW& text, int percent) const {
    UpdateProgress progress;
    progress.text = text;
    progress.percent = percent;
    // progress lives in this stack frame, so the view may read it only within OnUpdateProgress.
    Send(code, reinterpret_cast<intptr_t>(&progress));
}

void CAutoUpdate::Fail(int sinkCode, const SOUI::SStringW& message, int reportCode) const {
    // Verify errors carry a pointer to the SStringW itself rather than to its characters, so the
    // view must read that code's value as this type.
    if (sinkCode == UPDATE_SINK_VERIFY_ERROR)
        Send(sinkCode, reinterpret_cast<intptr_t>(&message));
    else
        SendText(sinkCode, message);
    g_logger->WriteText(message.c_str());
    if (CErrorReporter* reporter = CErrorReporter::GetInstance())
        reporter->Report(reportCode, message, SOUI::SStringW());
}

// Always returns false, so a caller can end with return ok || FailWrite(error).
bool CAutoUpdate::FailWrite(plat::DWORD error) const {
    SOUI::SStringW message;
    message.Format(L"错误码: %d 文件写入失败(%d)", REPORT_UPDATE_FILE, static_cast<int>(error));
    Fail(UPDATE_SINK_ERROR, message, REPORT_UPDATE_FILE);
    return false;
}

void CAutoUpdate::DoUpdate(IView* view) {
    m_pView = view;
    Send(UPDATE_SINK_START, 0);

    const plat::DWORD created = plat::fs::CreateDir(m_strTempDir.str());
    // An existing folder is accepted only when Exists confirms it; any other creation error stops
    // the update before anything is downloaded.
    const bool usable = created == 0 || (created == plat::kErrorAlreadyExists &&
                                         plat::fs::Exists(m_strTempDir.str(), true));
    if (!usable) {
        SOUI::SStringW message;
        message.Format(L"错误码: %d  临时文件创建失败（%s）(%d)", REPORT_UPDATE_FILE, m_strTempName,
                       static_cast<int>(created));
        Fail(UPDATE_SINK_ERROR, message, REPORT_UPDATE_FILE);
        return;
    }
    if (!RemoveStaleUpdater())
        return;

    // Tasks are built from m_fetchList in order, so list.tasks[i] is the file of
    // m_listEntries[m_fetchList[i]], and this object is the callback that receives every download
    // event.
    m_pWorker = std::make_unique<CDownloadWorker>();
    m_pWorker->SetCancelCheck(m_cancelCheck);
    DownloadTaskList list;
    list.baseUrl = m_strBaseUrl.c_str();
    for (const size_t index : m_fetchList) {
        DownloadTask task;
        task.path = m_listEntries[index].path;
        list.tasks.push_back(std::move(task));
    }

    const bool downloaded = m_pWorker->Run(&list, this);
    // The last file may still be open when the run stops, so it is closed before unfinished files
    // are deleted.
    m_file.Close();
    if (!downloaded) {
        RemoveUnfinishedFiles(list);
        // A cancelled run reports nothing here; a download that gave up has already been sent and
        // reported by RetryTask.
        if (!m_pWorker->IsCancelled()) {
            SOUI::SStringW message;
            message.Format(L"错误码:%d  %s", REPORT_UPDATE_WORKER, m_pWorker->GetErrorText());
            Fail(UPDATE_SINK_FAILED, message, REPORT_UPDATE_WORKER);
        }
        return;
    }
    // Each step reports its own failure through Fail and the chain stops at the first one; the
    // updater is started only after the move list is written.
    if (UnzipAll() && VerifyMd5() && WriteMoveXml()) {
        m_pWorker.reset();
        SendProgress(UPDATE_SINK_DONE, L"更新完成", 100);
        g_logger->Info(L"显示更新完成");
        g_logger->Info(L"更新完成");
        if (m_updaterStarter)
            m_updaterStarter();
        else
            g_logger->Error(L"更新完成，未设置移动程序的启动");
    }
}

// A file the download did not finish is of no use (a retry starts from its first byte): it
// goes, so nothing half-written stays.
void CAutoUpdate::RemoveUnfinishedFiles(const DownloadTaskList& list) const {
    for (const DownloadTask& task : list.tasks) {
        if (!task.done)
            plat::fs::DeleteFile((m_strTempDir + task.path.c_str()).str());
    }
}

// A mover left in the temp folder by an earlier attempt is never handed over: only one that
// this run downloads and verifies may be there at the end.
bool CAutoUpdate::RemoveStaleUpdater() {
    const SOUI::SStringW stale = m_strTempDir + kUpdaterFileName;
    const plat::DWORD removed = plat::fs::DeleteFile(stale.str());
    if (removed == 0 || removed == plat::kErrorFileNotFound || removed == plat::kErrorPathNotFound)
        return true;
    SOUI::SStringW message;
    message.Format(L"错误码: %d 请检查文件是否被占用（%s）(%d)", REPORT_UPDATE_FILE, stale,
                   static_cast<int>(removed));
    Fail(UPDATE_SINK_ERROR, message, REPORT_UPDATE_FILE);
    return false;
}

int CAutoUpdate::OnDownload(const void* buffer, int length, DownloadTaskList* list, int code) {
    // An event without a valid current task is ignored; every branch returns 1, and the worker
    // does not read the value.
    if (list->current < 0 || static_cast<size_t>(list->current) >= list->tasks.size())
        return 1;
    DownloadTask& task = list->tasks[static_cast<size_t>(list->current)];
    const int count = static_cast<int>(list->tasks.size());
    switch (code) {
        case DOWNLOAD_OPENED: {
            // OpenTargetFile creates the file anew, which is why received is reset: a retry
            // rewrites the file from the start.
            if (!OpenTargetFile(task.path)) {
                CancelWorker();
                break;
            }
            task.received = 0;  // a retried file starts again from its first byte
            SOUI::SStringW text;
            text.Format(L"状态: 正在查询 %d/%d", list->current + 1, count);
            SendText(UPDATE_SINK_OPENED, text);
            g_logger->Info(L"第 %d开始下载  %s", list->current, task.path);
            break;
        }
        case DOWNLOAD_DATA: {
            if (!WriteChunk(buffer, length)) {
                CancelWorker();
                break;
            }
            task.received += length;
            // Downloads fill 0 to 80 percent, each file an equal share. E.g. 4 files give 20 each,
            // and file index 1 at 50 of 100 bytes gives 20 + 10 = 30. An unknown total of 0 counts
            // as finished.
            const float share = kDownloadShare / static_cast<float>(count);
            const float part =
                task.total > 0 ? static_cast<float>(task.received) / static_cast<float>(task.total)
                               : 1.0f;
            const int percent =
                static_cast<int>(static_cast<float>(list->current) * share + part * share);
            SOUI::SStringW text;
            text.Format(L"状态: 正在更新 %d/%d", list->current + 1, count);
            SendProgress(UPDATE_SINK_PROGRESS, text, percent);
            g_logger->Info(L"第 %d 下载中", list->current);
            break;
        }
        case DOWNLOAD_DONE:
            m_file.Close();
            // done makes the worker's NextOpenTask skip this task and keeps the file from
            // RemoveUnfinishedFiles.
            task.done = 1;
            g_logger->Info(L"第 %d 完毕", list->current);
            break;
        case DOWNLOAD_ERROR:
            RetryTask(list);
            break;
        default:
            break;
    }
    return 1;
}

bool CAutoUpdate::OpenTargetFile(const std::wstring& path) {
    // Closes any file left over from an earlier task before the next one is opened.
    m_file.Close();
    const SOUI::SStringW target = m_strTempDir + path.c_str();
    SOUI::SStringW message;
    const plat::DWORD madeDirs = plat::fs::CreateDirs(plat::fs::ParentOf(target.str()));
    if (madeDirs != 0) {
        message.Format(L"错误码: %d  创建目录失败 %s  %d", REPORT_UPDATE_FILE, target,
                       static_cast<int>(madeDirs));
        Fail(UPDATE_SINK_ERROR, message, REPORT_UPDATE_FILE);
        return false;
    }
    const plat::DWORD opened =
        plat::fs::OpenShared(target.str(), plat::fs::OpenMode::kCreateAlways, false, &m_file);
    if (opened != 0) {
        m_file.Close();
        message.Format(L"错误码: %d 请检查文件是否被占用（%s）(%d)", REPORT_UPDATE_FILE, target,
                       static_cast<int>(opened));
        Fail(UPDATE_SINK_ERROR, message, REPORT_UPDATE_FILE);
        return false;
    }
    return true;
}

bool CAutoUpdate::WriteChunk(const void* buffer, int length) {
    if (Cancelled())
        return false;
    // With no open file the write counts as failed with kErrorInvalidHandle, and cancellation
    // stops it before anything is written.
    const plat::DWORD written = m_file.IsOpen() ? m_file.Write(buffer, static_cast<size_t>(length))
                                                : plat::kErrorInvalidHandle;
    return written == 0 || FailWrite(written);
}

void CAutoUpdate::RetryTask(DownloadTaskList* list) {
    if (Cancelled())
        return;
    DownloadTask& task = list->tasks[static_cast<size_t>(list->current)];
    // The task is not fetched from here: it stays not done, so Run picks it again on its next
    // round. After three retries, four attempts in all, the download gives up.
    if (task.retries < kMaxRetries) {
        ++task.retries;
        SOUI::SStringW text;
        text.Format(L"%s下载失败，正进行第%d次重试", task.path, task.retries);
        SendText(UPDATE_SINK_RETRY, text);
        g_logger->WriteText(text.c_str());
    } else {
        SOUI::SStringW text;
        text.Format(L"错误码:%d 下载失败(%s)", REPORT_UPDATE_DOWNLOAD, list->readError);
        SendText(UPDATE_SINK_ERROR, text);
        g_logger->WriteText(text.c_str());
        if (CErrorReporter* reporter = CErrorReporter::GetInstance())
            reporter->Report(REPORT_UPDATE_DOWNLOAD, list->readError, SOUI::SStringW());
        // The error is sent and reported before the cancel, because DoUpdate stays silent for a
        // cancelled run.
        CancelWorker();
    }
    // The partial file is closed either way; the next OPENED creates it again.
    m_file.Close();
}
