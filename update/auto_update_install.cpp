// CAutoUpdate: unpacking, verification and the move list.
#include <unzip.h>

#include <algorithm>

#include "common/masked_logger.h"
#include "platform/disk_space.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "update/archive_item.h"
#include "update/auto_update.h"
#include "update/move_list/file_digest.h"
#include "update/move_list/move_list.h"
#include "update/update_source.h"
#include "update/zip_reader.h"

namespace {

constexpr int kVerifyPercent = 90;
constexpr float kUnzipBase = 80.0f;
constexpr float kUnzipShare = 10.0f;
// ERROR_FILE_TOO_LARGE and ERROR_DISK_FULL: the numbers an unpacking past its bound or without
// room shows in its message.
constexpr int kItemTooLargeNumber = 223;

}  // namespace

bool CAutoUpdate::UnzipAll() {
    // With no archive to fetch nothing is unpacked; m_nZipCount is counted by Diff.
    if (m_nZipCount == 0)
        return true;
    g_logger->Info(L"解压文件开始");
    int k = 0;
    uint64_t unpacked = 0;  // by every archive so far
    for (const size_t index : m_fetchList) {
        const UpdateFileEntry& entry = m_listEntries[index];
        if (!entry.zip)
            continue;
        ++k;
        SOUI::SStringW text;
        text.Format(L"正在解压 %d/%d个", k, m_nZipCount);
        // Unpacking fills 80 to 90 percent: with 2 archives the first shows 85 and the second 90.
        const int percent = static_cast<int>(
            static_cast<float>(k) * (kUnzipShare / static_cast<float>(m_nZipCount)) + kUnzipBase);
        SendProgress(UPDATE_SINK_UNZIP, text, percent);
        // unpacked is carried across all archives, so the total bound covers the whole update.
        if (!UnzipFile(entry, &unpacked))
            return false;
    }
    return true;
}

// Takes from the archive only the file it is listed for (the archive's path without ".zip");
// an item whose name would leave the temp folder makes the whole archive unusable. The item
// is unpacked within its declared size, the file bound and what is left of the update's bound,
// and only when its volume has room for it.
bool CAutoUpdate::UnzipFile(const UpdateFileEntry& entry, uint64_t* unpacked) {
    const SOUI::SStringW archive = m_strTempDir + entry.path.c_str();
    const std::wstring movePath =
        entry.path.size() < 4 ? entry.path : entry.path.substr(0, entry.path.size() - 4);
    SOUI::SStringW message;
    CZipReader zip;
    if (!zip.Open(archive.str())) {
        message.Format(L"错误码:%d 打开压缩文件失败 %s", REPORT_UPDATE_UNZIP, archive);
        Fail(UPDATE_SINK_UNZIP_ERROR, message, REPORT_UPDATE_UNZIP);
        return false;
    }
    int result = UNZ_END_OF_LIST_OF_FILE;  // until the listed file is found
    // After the listed file has been unpacked, result is UNZ_OK and later items are still read, so
    // an unsafe name anywhere refuses the archive.
    for (bool more = zip.First(); more; more = zip.Next()) {
        std::wstring name;
        if (!zip.CurrentName(&name)) {
            result = UNZ_BADZIPFILE;
            break;
        }
        const ArchiveItemUse use = ArchiveItemUseOf(name, movePath);
        if (use == ArchiveItemUse::kRefuse) {
            g_logger->Error(L"压缩文件中的路径不安全 %s  %s", archive, name);
            result = UNZ_BADZIPFILE;
            break;
        }
        if (use == ArchiveItemUse::kSkip || result == UNZ_OK)
            continue;
        const std::wstring target = m_strTempDir.str() + movePath;
        if (plat::fs::CreateDirs(plat::fs::ParentOf(target)) != 0) {
            result = UNZ_ERRNO;
            break;
        }
        const uint64_t bound = std::min(
            kUpdateFileMaxBytes, kUpdateTotalMaxBytes - std::min(*unpacked, kUpdateTotalMaxBytes));
        uint64_t declared = 0;
        uint64_t room = 0;
        if (!zip.CurrentSize(&declared)) {
            result = UNZ_BADZIPFILE;
            break;
        }
        // The declared size is checked against the bound and then against free space before
        // anything is written.
        if (declared > bound) {
            g_logger->Error(L"压缩文件 %s 中的 %s 解压后 %llu 字节，超过上限 %llu 字节", archive,
                            name, static_cast<unsigned long long>(declared),
                            static_cast<unsigned long long>(bound));
            result = kItemTooLargeNumber;
            break;
        }
        const plat::DWORD spaceError = plat::fs::FreeSpace(m_strTempDir.str(), &room);
        if (spaceError != 0 || declared > room) {
            g_logger->Error(L"解压 %s 需要 %llu 字节，磁盘可用 %llu 字节 (%d)", name,
                            static_cast<unsigned long long>(declared),
                            static_cast<unsigned long long>(room), static_cast<int>(spaceError));
            result = static_cast<int>(spaceError != 0 ? spaceError : plat::kErrorDiskFull);
            break;
        }
        uint64_t written = 0;
        // Extraction is bounded as well, so data larger than its declared size is stopped.
        result = zip.ExtractCurrent(target, bound, &written);
        if (result == kZipItemTooLarge) {
            g_logger->Error(L"压缩文件 %s 中的 %s 解压后超过它声明的 %llu 字节", archive, name,
                            static_cast<unsigned long long>(declared));
            result = kItemTooLargeNumber;
        }
        if (result != UNZ_OK)
            break;
        *unpacked += written;
    }
    // The archive is closed on every path before a failure is reported; result then holds either
    // an unzip code or a system error number.
    zip.Close();
    if (result == UNZ_OK)
        return true;
    message.Format(L"错误码:%d 解压缩文件失败 %s  （%d）", REPORT_UPDATE_UNZIP, archive, result);
    Fail(UPDATE_SINK_UNZIP_ERROR, message, REPORT_UPDATE_UNZIP);
    return false;
}

bool CAutoUpdate::VerifyMd5() {
    m_bUpdaterVerified = false;
    bool updaterListed = false;
    // Each moved file's digest is taken in the temp folder and compared ignoring case; a file that
    // gives an empty digest fails.
    for (const MoveFileEntry& entry : m_moveList) {
        SendProgress(UPDATE_SINK_VERIFY, L"正在校验文件中", kVerifyPercent);
        const SOUI::SStringW digest = FileMd5(m_strTempDir + entry.path.c_str());
        if (digest.IsEmpty() || !SameTextNoCase(digest.str(), entry.md5)) {
            SOUI::SStringW message;
            message.Format(L"%s md5文件校验错误 ", entry.path);
            Fail(UPDATE_SINK_VERIFY_ERROR, message, REPORT_UPDATE_MD5);
            return false;
        }
        if (SameTextNoCase(entry.path, kUpdaterFileName))
            updaterListed = true;
    }
    // True only when every file matched and the mover is among them.
    m_bUpdaterVerified = updaterListed;
    return true;
}

bool CAutoUpdate::WriteMoveXml() {
    std::vector<MoveListEntry> entries;
    for (const MoveFileEntry& entry : m_moveList)
        entries.push_back(MoveListEntry{entry.md5, entry.path});
    // The move list is written into the app folder, not the temp folder, with one md5 and path for
    // each moved file.
    const plat::DWORD written =
        plat::fs::WriteAll((m_strAppDir + kMoveListFileName).str(), MoveListXml(entries));
    return written == 0 || FailWrite(written);
}
