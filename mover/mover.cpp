#include "mover/mover.h"

#include <cwctype>
#include <vector>

#include "common/md5.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/fs.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "update/move_list/move_list.h"
#include "update/move_list/update_path.h"

namespace {

constexpr int kMoveAttempts = 20;
constexpr plat::DWORD kMoveRetryMs = 250;
constexpr plat::DWORD kSettleMs = 500;
constexpr int kKeptFolderTries = 100;
// ReplaceFile's answer while the replaced file is still held.
constexpr plat::DWORD kErrorUnableToRemoveReplaced = 1175;
constexpr size_t kHashChunk = 64 * 1024;

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

// The file's MD5 as lower-case hexadecimal; "" when it cannot be read.
std::wstring FileDigest(const std::wstring& path) {
    plat::fs::File file;
    if (plat::fs::OpenShared(path, plat::fs::OpenMode::kRead, false, &file) != 0)
        return std::wstring();
    MD5 md5;
    std::vector<char> chunk(kHashChunk);
    for (;;) {
        size_t got = 0;
        if (file.Read(chunk.data(), chunk.size(), &got) != 0)
            return std::wstring();
        if (got == 0)
            break;
        md5.update(chunk.data(), got);
    }
    return plat::Utf8ToWide(md5.toString());
}

std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FirstPart(const std::wstring& path) {
    return path.substr(0, path.find_first_of(L"\\/"));
}

}  // namespace

CMover::CMover(std::wstring programDir, ILogger* log) : m_dir(std::move(programDir)), m_log(log) {}

bool CMover::Fail(std::wstring text) {
    m_error = std::move(text);
    if (m_log)
        m_log->Error(L"%s", m_error);
    return false;
}

bool CMover::Apply() {
    const std::wstring listPath = m_dir + kMoveListFileName;
    std::string bytes;
    if (const plat::DWORD e = plat::fs::ReadAll(listPath, &bytes))
        return Fail(plat::FormatW(L"cannot read %s (%d)", listPath, static_cast<int>(e)));

    std::vector<MoveListEntry> toMove;
    const bool moved = CheckList(bytes, &toMove) && CheckTargets(toMove) && MoveAll(toMove);
    plat::fs::DeleteFile(listPath);  // applied at most once, whatever happened
    return moved;
}

bool CMover::CheckList(std::string_view bytes, std::vector<MoveListEntry>* toMove) {
    toMove->clear();
    std::vector<MoveListEntry> entries;
    if (!ParseMoveList(bytes, &entries))
        return Fail(L"move.xml is no move list");

    const std::wstring tempDir = m_dir + kUpdateTempDirName + L"\\";
    for (MoveListEntry& entry : entries) {
        if (!IsSafeUpdatePath(entry.path))
            return Fail(L"unsafe path in the move list: " + entry.path);
        if (SameNoCase(entry.path, kUpdaterFileName)) {
            if (m_log)
                m_log->Info(L"%s is in place already", entry.path);
            continue;
        }
        const std::wstring source = tempDir + entry.path;
        const std::wstring digest = FileDigest(source);
        if (digest.empty())
            return Fail(L"missing " + source);
        if (!SameNoCase(digest, entry.md5))
            return Fail(L"digest mismatch " + source);
        toMove->push_back(std::move(entry));
    }
    return true;
}

bool CMover::CheckTargets(const std::vector<MoveListEntry>& toMove) {
    for (const MoveListEntry& entry : toMove) {
        const std::wstring target = m_dir + entry.path;
        if (plat::fs::Exists(target, true))
            return Fail(L"a folder stands where the file goes: " + target);
        // Every folder on the way that is there must be a folder.
        for (size_t at = entry.path.find_first_of(L"\\/"); at != std::wstring::npos;
             at = entry.path.find_first_of(L"\\/", at + 1)) {
            const std::wstring folder = m_dir + entry.path.substr(0, at);
            if (plat::fs::Exists(folder, false))
                return Fail(L"a file stands where a folder goes: " + folder);
        }
    }
    return true;
}

template <typename Op>
plat::DWORD CMover::WithRetries(Op op) const {
    plat::DWORD e = 0;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        e = op();
        if (e != plat::kErrorSharingViolation && e != plat::kErrorAccessDenied &&
            e != kErrorUnableToRemoveReplaced)
            return e;
        plat::Sleep(kMoveRetryMs);
    }
    return e;
}

std::wstring CMover::KeptFolder(const std::vector<MoveListEntry>& toMove) const {
    for (int n = 1; n <= kKeptFolderTries; ++n) {
        const std::wstring name =
            n == 1 ? std::wstring(kKeptFolderName) : plat::FormatW(L"%s-%d", kKeptFolderName, n);
        // Never a folder the update writes to, nor one left by an earlier run.
        bool taken = plat::fs::Exists(m_dir + name, true) || plat::fs::Exists(m_dir + name, false);
        for (const MoveListEntry& entry : toMove)
            taken = taken || SameNoCase(FirstPart(entry.path), name);
        if (!taken)
            return m_dir + name + L"\\";
    }
    return std::wstring();
}

bool CMover::MoveAll(const std::vector<MoveListEntry>& toMove) {
    const std::wstring keptDir = KeptFolder(toMove);
    if (keptDir.empty())
        return Fail(L"no free name for the kept files in " + m_dir);
    std::vector<Done> done;
    std::vector<std::wstring> madeDirs;
    for (const MoveListEntry& entry : toMove) {
        if (!MoveOne(entry, keptDir, &done, &madeDirs)) {
            PutBack(done, madeDirs, keptDir);
            return false;
        }
        if (m_log)
            m_log->Info(L"moved %s", entry.path);
    }
    // Every file is in place: the replaced ones go.
    if (plat::fs::Exists(keptDir, true)) {
        if (const plat::DWORD e = plat::fs::DeleteTree(keptDir)) {
            if (m_log)
                m_log->Error(L"cannot remove %s (%d)", keptDir, static_cast<int>(e));
        }
    }
    return true;
}

bool CMover::MoveOne(const MoveListEntry& entry, const std::wstring& keptDir,
                     std::vector<Done>* done, std::vector<std::wstring>* madeDirs) {
    const std::wstring source = m_dir + kUpdateTempDirName + L"\\" + entry.path;
    const std::wstring target = m_dir + entry.path;

    // The first missing folder on the way is made with the ones below it, and noted.
    for (size_t at = entry.path.find_first_of(L"\\/"); at != std::wstring::npos;
         at = entry.path.find_first_of(L"\\/", at + 1)) {
        const std::wstring folder = m_dir + entry.path.substr(0, at);
        if (plat::fs::Exists(folder, true))
            continue;
        madeDirs->push_back(folder);
        if (const plat::DWORD e = plat::fs::CreateDirs(ParentOf(target))) {
            return Fail(
                plat::FormatW(L"cannot make the folder of %s (%d)", target, static_cast<int>(e)));
        }
        break;
    }

    if (!plat::fs::Exists(target, false)) {
        if (const plat::DWORD e = WithRetries([&] { return MoveFile(source, target); }))
            return Fail(plat::FormatW(L"cannot move %s (%d)", target, static_cast<int>(e)));
        done->push_back({source, target, std::wstring()});
        return true;
    }
    const std::wstring kept = keptDir + entry.path;
    if (const plat::DWORD e = plat::fs::CreateDirs(ParentOf(kept)))
        return Fail(plat::FormatW(L"cannot make the folder of %s (%d)", kept, static_cast<int>(e)));
    if (const plat::DWORD e = WithRetries([&] { return ReplaceFile(target, source, kept); }))
        return Fail(plat::FormatW(L"cannot replace %s (%d)", target, static_cast<int>(e)));
    done->push_back({source, target, kept});
    return true;
}

void CMover::PutBack(const std::vector<Done>& done, const std::vector<std::wstring>& madeDirs,
                     const std::wstring& keptDir) {
    bool whole = true;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        // A replaced file returns over the new one; a new file returns into "autoTemp".
        const plat::DWORD e = it->kept.empty()
                                  ? WithRetries([&] { return MoveFile(it->target, it->source); })
                                  : WithRetries([&] { return MoveFile(it->kept, it->target); });
        if (e == 0)
            continue;
        whole = false;
        if (m_log)
            m_log->Error(L"cannot put back %s (%d)", it->target, static_cast<int>(e));
    }
    // Folders made by this run hold nothing else.
    for (auto it = madeDirs.rbegin(); it != madeDirs.rend(); ++it)
        plat::fs::DeleteTree(*it);
    if (!whole) {
        if (m_log)
            m_log->Error(L"the replaced files stay in %s", keptDir);
        return;
    }
    if (plat::fs::Exists(keptDir, true))
        plat::fs::DeleteTree(keptDir);
    if (m_log)
        m_log->Info(L"every file put back");
}

plat::DWORD CMover::MoveFile(const std::wstring& from, const std::wstring& to) {
    return plat::fs::MoveReplace(from, to);
}

plat::DWORD CMover::ReplaceFile(const std::wstring& target, const std::wstring& source,
                                const std::wstring& kept) {
    return plat::fs::ReplaceFile(target, source, kept);
}

plat::DWORD CMover::RestartClient(bool moved, plat::ProcessId* pid) const {
    plat::ProcessId started = 0;
    const plat::DWORD e = plat::StartProcess(m_dir + kClientFileName,
                                             {moved ? kMoveOkMarker : kMoveFailMarker}, &started);
    if (e == 0 && pid)
        *pid = started;
    return e;
}

int RunMover(ILogger* log, plat::ProcessId* clientPid) {
    const std::wstring dir = plat::fs::ExeDir();
    plat::Sleep(kSettleMs);  // the client that started this program is ending
    CMover mover(dir, log);
    const bool moved = mover.Apply();
    if (log)
        log->Info(moved ? L"update moved into place" : L"update not moved");
    if (const plat::DWORD e = mover.RestartClient(moved, clientPid)) {
        if (log)
            log->Error(L"cannot start %s (%d)", dir + kClientFileName, static_cast<int>(e));
        return 1;
    }
    return 0;
}
