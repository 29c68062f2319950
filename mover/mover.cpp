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
    plat::fs::DeleteFile(listPath);  // applied at most once, whatever happens below

    std::vector<MoveListEntry> toMove;
    if (!CheckList(bytes, &toMove))
        return false;

    const std::wstring tempDir = m_dir + kUpdateTempDirName + L"\\";
    for (const MoveListEntry& entry : toMove) {
        const std::wstring target = m_dir + entry.path;
        if (const plat::DWORD e = plat::fs::CreateDirs(ParentOf(target)))
            return Fail(
                plat::FormatW(L"cannot make the folder of %s (%d)", target, static_cast<int>(e)));
        if (const plat::DWORD e = MoveWithRetries(tempDir + entry.path, target))
            return Fail(plat::FormatW(L"cannot move %s (%d)", target, static_cast<int>(e)));
        if (m_log)
            m_log->Info(L"moved %s", entry.path);
    }
    return true;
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

plat::DWORD CMover::MoveWithRetries(const std::wstring& from, const std::wstring& to) const {
    plat::DWORD e = 0;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        e = plat::fs::MoveReplace(from, to);
        if (e != plat::kErrorSharingViolation && e != plat::kErrorAccessDenied)
            return e;
        plat::Sleep(kMoveRetryMs);
    }
    return e;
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
