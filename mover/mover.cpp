/*
 * Applies an update that was already checked and unpacked into the update temp folder. Apply reads
 * the move list, checks each listed file against its MD5 and checks where it will go. It then
 * writes and flushes a journal of every planned move before any file moves, and moves the files
 * one at a time. Each file it replaces is kept in a spare folder, so PutBack can undo the moves
 * after a failure. RunMover takes the mover's lock, waits for the client, recovers an interrupted
 * move, calls Apply and then restarts the client with a marker that says whether the update went
 * in. The list is deleted whatever happens, and the journal is removed only once every file is in
 * place or every file is back.
 */
#include "mover/mover.h"

#include <vector>

#include "common/md5.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/fs.h"
#include "platform/fs_durable.h"
#include "platform/logger.h"
#include "platform/parent_process.h"
#include "platform/text.h"
#include "update/move_list/file_digest.h"
#include "update/move_list/held_file_retry.h"
#include "update/move_list/move_list.h"
#include "update/move_list/move_recovery.h"
#include "update/move_list/move_undo.h"
#include "update/move_list/update_path.h"

namespace {

// The kept folder takes kKeptFolderName first, then the same name with -2 up to -100.
constexpr int kKeptFolderTries = 100;

// A path with no separator is returned whole: "bin\\a.dll" gives "bin" and "a.dll" gives "a.dll".
std::wstring FirstPart(const std::wstring& path) {
    return path.substr(0, path.find_first_of(L"\\/"));
}

// The client that started the mover ends before anything moves: its program and the files it
// holds are free then. A mover started by something else (a test, a person) waits for
// nothing.
void WaitForClient(const std::wstring& dir, ILogger* log) {
    const plat::ParentProcess parent;
    if (!parent.IsOpen()) {
        if (log)
            log->Info(L"the program that started the mover has ended");
        return;
    }
    const int id = static_cast<int>(parent.Id());
    // Only a parent that runs the client's program is waited for.
    if (!parent.Runs(dir + kClientFileName)) {
        if (log)
            log->Info(L"started by process %d, not the client: no wait", id);
        return;
    }
    // A timeout is only logged: the moves go ahead, and files still held are retried.
    if (parent.WaitForEnd(kClientEndLimit)) {
        if (log)
            log->Info(L"the client (process %d) has ended", id);
    } else if (log) {
        log->Error(L"the client (process %d) still runs after %d s: its files are tried again", id,
                   static_cast<int>(kClientEndLimit.count() / 1000));
    }
}

}  // namespace

CMover::CMover(std::wstring programDir, ILogger* log) : m_dir(std::move(programDir)), m_log(log) {}

// Always returns false, so each check can end with return Fail(...).
bool CMover::Fail(std::wstring text) {
    m_error = std::move(text);
    if (m_log)
        m_log->Error(L"%s", m_error);
    return false;
}

bool CMover::Apply() {
    const std::wstring listPath = m_dir + kMoveListFileName;
    const std::wstring journalPath = m_dir + kMoveJournalFileName;
    // A journal still here means an interrupted move that recovery could not undo. The list is
    // deleted so it is never applied on top of it, and nothing moves.
    if (plat::fs::Exists(journalPath, false)) {
        plat::fs::DeleteFile(listPath);
        return Fail(L"an interrupted update is not undone yet: " + journalPath);
    }
    std::string bytes;
    // A non-zero code is a read error; the list is deleted then as well.
    if (const plat::DWORD e = plat::fs::ReadAll(listPath, &bytes)) {
        plat::fs::DeleteFile(listPath);
        return Fail(plat::FormatW(L"cannot read %s (%d)", listPath, static_cast<int>(e)));
    }

    std::vector<MoveListEntry> toMove;
    MoveJournal journal;
    // Each step runs only after the one before it succeeds, so no file moves unless the journal is
    // on the disk.
    const bool ready = CheckList(bytes, &toMove) && CheckTargets(toMove) &&
                       Plan(bytes, toMove, &journal) && WriteJournal(journal);
    const bool moved = ready && MoveAll(journal);
    // Applied at most once, whatever happened.
    plat::fs::DeleteFile(listPath);
    // The journal goes last. After a failure the put-back removed it once every file was
    // back; it stays when one could not be put back, for the next start.
    if (moved)
        RemoveMoveJournal(m_dir);
    return moved;
}

// Every entry is checked before anything moves, and one bad entry fails the whole list. Entries
// naming kUpdaterFileName are skipped as already in place. An empty digest counts as a missing
// file.
bool CMover::CheckList(std::string_view bytes, std::vector<MoveListEntry>* toMove) {
    toMove->clear();
    std::vector<MoveListEntry> entries;
    if (!ParseMoveList(bytes, &entries))
        return Fail(L"move.xml is no move list");

    const std::wstring tempDir = m_dir + kUpdateTempDirName + L"\\";
    for (MoveListEntry& entry : entries) {
        if (!IsSafeUpdatePath(entry.path))
            return Fail(L"unsafe path in the move list: " + entry.path);
        if (SameTextNoCase(entry.path, kUpdaterFileName)) {
            if (m_log)
                m_log->Info(L"%s is in place already", entry.path);
            continue;
        }
        const std::wstring source = tempDir + entry.path;
        const std::wstring digest = FileDigest(source);
        if (digest.empty())
            return Fail(L"missing " + source);
        if (!SameTextNoCase(digest, entry.md5))
            return Fail(L"digest mismatch " + source);
        toMove->push_back(std::move(entry));
    }
    return true;
}

// Exists with true tests for a folder and with false for a file. Every prefix of a path ending at
// a separator is checked in turn.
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
    return RetryWhileHeld(op, m_heldLimit);
}

// A name is free only when no file or folder carries it and no entry's first path part matches it,
// ignoring case. The result is empty once all 100 tries are taken.
std::wstring CMover::KeptFolder(const std::vector<MoveListEntry>& toMove) const {
    for (int n = 1; n <= kKeptFolderTries; ++n) {
        const std::wstring name =
            n == 1 ? std::wstring(kKeptFolderName) : plat::FormatW(L"%s-%d", kKeptFolderName, n);
        // Never a folder the update writes to, nor one left by an earlier run.
        bool taken = plat::fs::Exists(m_dir + name, true) || plat::fs::Exists(m_dir + name, false);
        for (const MoveListEntry& entry : toMove)
            taken = taken || SameTextNoCase(FirstPart(entry.path), name);
        if (!taken)
            return name;
    }
    return std::wstring();
}

// The journal of the moves: where each file comes from and goes, where the file it replaces
// is kept, the folders the moves will make. The files to move are flushed to the disk first:
// once the journal is written they are the update.
bool CMover::Plan(std::string_view listBytes, const std::vector<MoveListEntry>& toMove,
                  MoveJournal* journal) {
    // The update is named by the MD5 of the list's bytes.
    journal->update = plat::Utf8ToWide(MD5(std::string(listBytes)).toString());
    journal->keptDir = KeptFolder(toMove);
    if (journal->keptDir.empty())
        return Fail(L"no free name for the kept files in " + m_dir);
    for (const MoveListEntry& entry : toMove) {
        JournalMove move;
        move.source = std::wstring(kUpdateTempDirName) + L"\\" + entry.path;
        move.target = entry.path;
        // A kept path is planned only when a file already stands at the target; otherwise the move
        // is a plain move.
        if (plat::fs::Exists(m_dir + entry.path, false))
            move.kept = journal->keptDir + L"\\" + entry.path;
        move.md5 = entry.md5;
        // The first missing folder on the way is made with the ones below it.
        for (size_t at = entry.path.find_first_of(L"\\/"); at != std::wstring::npos;
             at = entry.path.find_first_of(L"\\/", at + 1)) {
            const std::wstring folder = entry.path.substr(0, at);
            if (plat::fs::Exists(m_dir + folder, true))
                continue;
            bool noted = false;
            for (const std::wstring& made : journal->madeDirs)
                noted = noted || SameTextNoCase(made, folder);
            if (!noted)
                journal->madeDirs.push_back(folder);
            break;
        }
        // The flush is retried while another process holds the file.
        if (const plat::DWORD e = WithRetries([&] { return FlushFile(m_dir + move.source); })) {
            return Fail(
                plat::FormatW(L"cannot flush %s (%d)", m_dir + move.source, static_cast<int>(e)));
        }
        journal->moves.push_back(std::move(move));
    }
    return true;
}

bool CMover::WriteJournal(const MoveJournal& journal) {
    // With nothing to move, no journal is written and MoveAll has no work.
    if (journal.moves.empty())
        return true;
    const std::wstring path = m_dir + kMoveJournalFileName;
    if (const plat::DWORD e = plat::fs::WriteAllFlushed(path, MoveJournalXml(journal)))
        return Fail(plat::FormatW(L"cannot write %s (%d)", path, static_cast<int>(e)));
    if (m_log)
        m_log->Info(L"update %s: journal of %d moves written", journal.update,
                    static_cast<int>(journal.moves.size()));
    return true;
}

bool CMover::MoveAll(const MoveJournal& journal) {
    // Moves run in journal order; the first failure undoes the ones before it and stops.
    for (size_t i = 0; i < journal.moves.size(); ++i) {
        if (!MoveOne(journal.moves[i])) {
            PutBack(journal);
            return false;
        }
        if (m_log)
            m_log->Info(L"moved %s", journal.moves[i].target);
    }
    // Every file is in place: the replaced ones go.
    const std::wstring keptDir = m_dir + journal.keptDir;
    // A kept folder that cannot be deleted is only logged; the update still counts as moved.
    if (plat::fs::Exists(keptDir, true)) {
        if (const plat::DWORD e = plat::fs::DeleteTree(keptDir)) {
            if (m_log)
                m_log->Error(L"cannot remove %s (%d)", keptDir, static_cast<int>(e));
        }
    }
    return true;
}

bool CMover::MoveOne(const JournalMove& move) {
    const std::wstring source = m_dir + move.source;
    const std::wstring target = m_dir + move.target;
    // The target's folder is made first. With a kept path, the replace moves the old target to the
    // kept path and the source into the target.
    if (const plat::DWORD e = plat::fs::CreateDirs(plat::fs::ParentOf(target))) {
        return Fail(
            plat::FormatW(L"cannot make the folder of %s (%d)", target, static_cast<int>(e)));
    }
    if (move.kept.empty()) {
        if (const plat::DWORD e = WithRetries([&] { return MoveFile(source, target); }))
            return Fail(plat::FormatW(L"cannot move %s (%d)", target, static_cast<int>(e)));
        return true;
    }
    const std::wstring kept = m_dir + move.kept;
    if (const plat::DWORD e = plat::fs::CreateDirs(plat::fs::ParentOf(kept)))
        return Fail(plat::FormatW(L"cannot make the folder of %s (%d)", kept, static_cast<int>(e)));
    if (const plat::DWORD e = WithRetries([&] { return ReplaceFile(target, source, kept); }))
        return Fail(plat::FormatW(L"cannot replace %s (%d)", target, static_cast<int>(e)));
    return true;
}

// Undoes every move made; true when every file is back.
bool CMover::PutBack(const MoveJournal& journal) {
    // Undoing uses the same write-through moves and the same retries while a file is held.
    const MoveUndoOps ops{
        [this](const std::wstring& from, const std::wstring& to) {
            return WithRetries([&] { return MoveFile(from, to); });
        },
        [this](const std::wstring& replaced, const std::wstring& replacement,
               const std::wstring& backup) {
            return WithRetries([&] { return ReplaceFile(replaced, replacement, backup); });
        }};
    // The journal is removed only when every file is back; otherwise it stays for the next start's
    // recovery.
    if (!UndoMoves(m_dir, journal, ops, m_log)) {
        if (m_log)
            m_log->Error(L"not every file is back: the next start puts them back");
        return false;
    }
    RemoveMoveJournal(m_dir);
    if (m_log)
        m_log->Info(L"every file put back");
    return true;
}

plat::DWORD CMover::MoveFile(const std::wstring& from, const std::wstring& to) {
    return plat::fs::MoveWriteThrough(from, to);
}

plat::DWORD CMover::ReplaceFile(const std::wstring& replaced, const std::wstring& replacement,
                                const std::wstring& backup) {
    return plat::fs::ReplaceWriteThrough(replaced, replacement, backup);
}

plat::DWORD CMover::FlushFile(const std::wstring& path) {
    return plat::fs::FlushFile(path);
}

plat::DWORD CMover::StartClient(const std::wstring& marker, plat::ProcessId* pid) const {
    return plat::StartProcess(m_dir + kClientFileName, {marker}, pid);
}

// The marker tells the client whether the update went in. Start errors are retried until
// m_startLimit, except file-not-found and path-not-found, which stop at once. Only the first
// failure is logged, and *pid is set only on success.
plat::DWORD CMover::RestartClient(bool moved, plat::ProcessId* pid) const {
    const std::wstring marker = moved ? kMoveOkMarker : kMoveFailMarker;
    plat::ProcessId started = 0;
    bool failedOnce = false;
    const plat::DWORD e = RetryWhile(
        [&] {
            const plat::DWORD tried = StartClient(marker, &started);
            if (tried != 0 && !failedOnce && m_log) {
                m_log->Error(L"cannot start %s (%d): trying again", m_dir + kClientFileName,
                             static_cast<int>(tried));
            }
            failedOnce = failedOnce || tried != 0;
            return tried;
        },
        m_startLimit,
        [](plat::DWORD e) {
            return e != plat::kErrorFileNotFound && e != plat::kErrorPathNotFound;
        });
    if (e == 0 && pid)
        *pid = started;
    return e;
}

// Returns 2 when another mover holds the lock, 1 when the client cannot be started, and 0
// otherwise, even when the update was not moved.
int RunMover(ILogger* log, plat::ProcessId* clientPid) {
    const std::wstring dir = plat::fs::ExeDir();
    bool moved = false;
    {
        const MoverLock lock(dir);
        // No client is started here: the other mover starts it.
        if (lock.HeldByOurs()) {
            // That mover starts the client when it is through.
            if (log)
                log->Error(L"another mover works in %s (%d)", dir, static_cast<int>(lock.Error()));
            return 2;
        }
        // The wait comes before the lock check, so even when the lock could not be taken, the
        // client has ended before it is started again.
        WaitForClient(dir, log);
        if (lock.Error() != 0) {
            // Nothing is moved or recovered without the lock (the journal stays for a start
            // that has it); the client is not left ended: it starts, told the update failed.
            if (log)
                log->Error(L"cannot take the mover's lock in %s (%d): nothing moved", dir,
                           static_cast<int>(lock.Error()));
        } else {
            // Recovery runs first, so an interrupted move is undone before Apply looks for a
            // journal.
            RecoverInterruptedMove(dir, log);
            CMover mover(dir, log);
            moved = mover.Apply();
            if (log)
                log->Info(moved ? L"update moved into place" : L"update not moved");
        }
    }
    // The lock is free again: a client that finds a journal left can recover at once.
    if (const plat::DWORD e = CMover(dir, log).RestartClient(moved, clientPid)) {
        if (log)
            log->Error(L"cannot start %s (%d)", dir + kClientFileName, static_cast<int>(e));
        return 1;
    }
    return 0;
}
