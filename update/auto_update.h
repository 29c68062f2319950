// The automatic update of the program's own files.
//
//   std::unique_ptr<CAutoUpdate> update = CAutoUpdate::Create();  // folders and list URLs
//   if (!update->Check()) ... m_nStatus (113, 114, 115), m_strError ...
//   else if (update->m_bNeedUpdate) {
//       update->SetUpdaterStarter([&core] { core.RunUpdater(); });
//       update->DoUpdate(loginView);       // progress 100..113 to the view, then the starter
//   }
//
// Check hashes every file under the program folder (MD5), fetches the update list from the
// first list URL that answers (https:// only, the certificate verified), parses it and flags
// every listed file whose digest no local file has. DoUpdate downloads those files into
// "autoTemp", takes each archive's one file, verifies every digest, writes "move.xml" for the
// mover and runs the updater starter.
//
// Safe forms: a list path (and an archive's move path) must be relative without drive, root,
// ".." or empty parts, else the list is refused (115); a list whose base URL is not https:// is
// refused (115); from an archive only the item whose name equals the move path is taken, and
// an archive with an unsafe item name is refused (119); digests compare without regard to
// case; a stale "autoTemp\update.exe" is removed before the download, so one is there at the
// hand-over only when it was verified in this run; a failed write of "move.xml" stops the
// update (104, report 117) before the starter.
//
// Bounds (update_source.h): the list and every file are bounded in size and time, and the
// cancel check (the program quits) ends a transfer between its waits without a failure
// report; an archive item is unpacked only within its declared size, the item bound and the
// whole update's bound, and only when the update folder's volume has room for every item
// first. A file cut short by a bound is removed, never kept half-written.
//
// Check, DoUpdate and OnDownload run on one thread (the controller's workers, one after the
// other).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/sstring.h"
#include "platform/fs.h"
#include "service/i_view.h"
#include "update/download_worker.h"
#include "update/i_download.h"
#include "update/update_records.h"

class CAutoUpdate : public IDownLoad {
public:
    CAutoUpdate();
    ~CAutoUpdate() override;
    CAutoUpdate(const CAutoUpdate&) = delete;
    CAutoUpdate& operator=(const CAutoUpdate&) = delete;

    // Non-zero when the list was fetched and parsed (m_bNeedUpdate then tells whether anything
    // must be fetched); 0 with m_nStatus and m_strError set.
    virtual int Check();

    // Downloads, unpacks, verifies, writes the move list and hands over. Failures go to the
    // view and the error reports.
    virtual void DoUpdate(IView* view);

    // The download worker's events for the list's current task; always 1.
    int OnDownload(const void* buffer, int length, DownloadTaskList* list, int code) override;

    // The hand-over to the mover (the controller's RunUpdater), run at the end of a complete
    // update.
    void SetUpdaterStarter(std::function<void()> starter) { m_updaterStarter = std::move(starter); }

    // True when "update.exe" was among the files verified by this update.
    bool IsUpdaterVerified() const { return m_bUpdaterVerified; }

    // Asked (on the check's and the download's thread) between the waits of every transfer;
    // true ends it: the program quits.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelCheck = std::move(cancelled); }

    // A new checker: the installed maker's (tests install fakes), else this class.
    using Maker = std::function<std::unique_ptr<CAutoUpdate>()>;
    static std::unique_ptr<CAutoUpdate> Create();
    // Installs the maker; an empty maker brings back the default.
    static void SetMaker(Maker maker);

    // Read by the controller after Check.
    int m_nStatus = 0;          // 0, or 113, 114, 115 after a failed check
    SOUI::SStringW m_strError;  // the text of the last failure
    int m_bNeedUpdate = 0;      // 1 when at least one listed file must be fetched

    // Steps of Check.
    // Hashes the files under the folder (text ending with '\') into the local map; false when
    // the folder cannot be listed.
    bool ScanLocalFiles(const SOUI::SStringW& folder);
    // 32 lower-case hexadecimal digits; "" when the file cannot be read.
    static SOUI::SStringW FileMd5(const SOUI::SStringW& path);
    // The path without the program folder in front; "" when it is not longer than that.
    SOUI::SStringW RelativePath(const SOUI::SStringW& path) const;
    bool ParseListXml(const std::wstring& text);
    void Diff();

    // What the steps found.
    const std::map<std::wstring, std::wstring>& LocalFiles() const { return m_localFiles; }
    const std::vector<UpdateFileEntry>& ListEntries() const { return m_listEntries; }
    const std::wstring& BaseUrl() const { return m_strBaseUrl; }
    const std::vector<size_t>& FetchList() const { return m_fetchList; }
    const std::vector<MoveFileEntry>& MoveList() const { return m_moveList; }
    int GetZipCount() const { return m_nZipCount; }
    const std::vector<SOUI::SStringW>& ListUrls() const { return m_listUrls; }
    const SOUI::SStringW& AppDir() const { return m_strAppDir; }
    const SOUI::SStringW& TempDir() const { return m_strTempDir; }

protected:
    std::vector<SOUI::SStringW> m_listUrls;  // update-list addresses, in the order to try

private:
    bool OpenTargetFile(const std::wstring& path);
    bool WriteChunk(const void* buffer, int length);
    void RetryTask(DownloadTaskList* list);
    bool UnzipAll();
    bool UnzipFile(const UpdateFileEntry& entry, uint64_t* unpacked);
    void RemoveUnfinishedFiles(const DownloadTaskList& list) const;
    bool VerifyMd5();
    bool WriteMoveXml();
    bool RemoveStaleUpdater();

    bool Cancelled() const { return m_pWorker && m_pWorker->IsCancelled(); }
    void CancelWorker() {
        if (m_pWorker)
            m_pWorker->Cancel();
    }
    void Send(int code, intptr_t value) const;
    void SendText(int code, const SOUI::SStringW& text) const;
    void SendProgress(int code, const SOUI::SStringW& text, int percent) const;
    // Shows the message with the code, logs it and reports it.
    void Fail(int sinkCode, const SOUI::SStringW& message, int reportCode) const;
    // Fail for a file of the update that could not be written (the write's error); false.
    bool FailWrite(plat::DWORD error) const;

    std::map<std::wstring, std::wstring> m_localFiles;  // digest -> relative path
    std::vector<UpdateFileEntry> m_listEntries;
    SOUI::SStringW m_strTempName;
    SOUI::SStringW m_strAppDir;   // with a trailing '\'
    SOUI::SStringW m_strTempDir;  // program folder + "autoTemp\"
    std::wstring m_strBaseUrl;
    std::vector<size_t> m_fetchList;  // indexes into m_listEntries, in list order
    std::vector<MoveFileEntry> m_moveList;
    plat::fs::File m_file;
    std::unique_ptr<CDownloadWorker> m_pWorker;
    int m_nZipCount = 0;
    IView* m_pView = nullptr;
    bool m_bUpdaterVerified = false;
    std::function<void()> m_updaterStarter;
    std::function<bool()> m_cancelCheck;
};
