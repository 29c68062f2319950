/*
 * Decides at start what to do with a journal left in the program folder and carries it out, and
 * names the lock the mover holds. Recovery reads and parses the journal, then checks each target's
 * digest. If all of them match, the update is finished and only its leftovers go; otherwise
 * UndoMoves rolls it back, with moves and replaces retried while a file is held, and then the
 * leftovers go. Any read, parse or undo failure leaves the journal for the next start. MoverLock
 * builds its single-instance name from a hash of the folder's final path and owns it while it
 * lives.
 */
#include "update/move_list/move_recovery.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/format.h"
#include "platform/fs.h"
#include "platform/fs_durable.h"
#include "platform/logger.h"
#include "update/move_list/file_digest.h"
#include "update/move_list/held_file_retry.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_list.h"
#include "update/move_list/move_undo.h"

namespace {

constexpr std::chrono::milliseconds kHeldLimit(10000);

// Both helpers give the undo write-through operations that are retried for up to kHeldLimit while
// the error says another program holds the file.
plat::DWORD MoveHeld(const std::wstring& from, const std::wstring& to) {
    return RetryWhileHeld([&] { return plat::fs::MoveWriteThrough(from, to); }, kHeldLimit);
}

plat::DWORD ReplaceHeld(const std::wstring& replaced, const std::wstring& replacement,
                        const std::wstring& backup) {
    return RetryWhileHeld(
        [&] { return plat::fs::ReplaceWriteThrough(replaced, replacement, backup); }, kHeldLimit);
}

class Recovery {
public:
    Recovery(const std::wstring& dir, ILogger* log) : m_dir(dir), m_log(log) {}

    MoveRecovery Run(std::vector<std::wstring>* takenBack) {
        const std::wstring path = m_dir + kMoveJournalFileName;
        if (!plat::fs::Exists(path, false))
            return MoveRecovery::kNone;
        std::string bytes;
        if (const plat::DWORD e = plat::fs::ReadAll(path, &bytes)) {
            Error(plat::FormatW(L"cannot read the update journal %s (%d)", path,
                                static_cast<int>(e)));
            return MoveRecovery::kUnfinished;
        }
        if (!ParseMoveJournal(bytes, &m_journal)) {
            Error(L"the update journal " + path + L" is unreadable: it stays");
            return MoveRecovery::kUnfinished;
        }
        Info(plat::FormatW(L"update %s was interrupted after its journal (%d moves)",
                           m_journal.update, static_cast<int>(m_journal.moves.size())));
        if (EveryMoveDone()) {
            RemoveLeftovers(true);
            Info(L"update " + m_journal.update + L" finished: every new file was in place");
            return MoveRecovery::kFinished;
        }
        if (!UndoMoves(m_dir, m_journal, MoveUndoOps{MoveHeld, ReplaceHeld}, m_log, takenBack)) {
            Error(L"update " + m_journal.update +
                  L" could not be rolled back whole: the journal stays for the next start");
            return MoveRecovery::kUnfinished;
        }
        RemoveLeftovers(false);
        Info(L"update " + m_journal.update + L" rolled back: every file is as before it");
        return MoveRecovery::kRolledBack;
    }

private:
    bool EveryMoveDone() const {
        for (const JournalMove& move : m_journal.moves) {
            // An unreadable or missing target hashes to the empty string, which never equals a
            // digest the parser accepted (it refuses empty ones), so the update goes to rollback;
            // a journal with no moves counts as finished.
            if (!SameTextNoCase(FileDigest(m_dir + move.target), move.md5))
                return false;
        }
        return true;
    }

    // The kept folder of a finished update (a rollback removed it already), its move list, and
    // the journal last.
    void RemoveLeftovers(bool finished) {
        const std::wstring keptDir = m_dir + m_journal.keptDir;
        if (finished && plat::fs::Exists(keptDir, true)) {
            if (const plat::DWORD e = plat::fs::DeleteTree(keptDir))
                Error(plat::FormatW(L"cannot remove %s (%d)", keptDir, static_cast<int>(e)));
        }
        // The move list only when it is this update's: a newer update's list waits for its
        // mover.
        const std::wstring list = m_dir + kMoveListFileName;
        if (SameTextNoCase(FileDigest(list), m_journal.update))
            plat::fs::DeleteFile(list);
        // The journal goes last, so a cut during the cleanup above leaves it behind for the next
        // start to repeat the cleanup.
        if (const plat::DWORD e = RemoveMoveJournal(m_dir))
            Error(plat::FormatW(L"cannot remove the update journal (%d)", static_cast<int>(e)));
    }

    void Info(const std::wstring& text) const {
        if (m_log)
            m_log->Info(L"%s", text);
    }
    void Error(const std::wstring& text) const {
        if (m_log)
            m_log->Error(L"%s", text);
    }

    const std::wstring m_dir;
    ILogger* const m_log;
    MoveJournal m_journal;
};

}  // namespace

MoveRecovery RecoverInterruptedMove(const std::wstring& dir, ILogger* log,
                                    std::vector<std::wstring>* takenBack) {
    return Recovery(dir, log).Run(takenBack);
}

plat::DWORD MoverLockName(const std::wstring& dir, std::wstring* name) {
    std::wstring folder;
    if (const plat::DWORD error = plat::fs::FinalPath(dir, &folder))
        return error;
    // Trailing separators are dropped so that a final path written with or without one gives the
    // same hash.
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    // FNV-1a of the UTF-16 units, "A"-"Z" in lower case and "/" as "\\", as the installer
    // makes it.
    uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : folder) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        else if (c == L'/')
            c = L'\\';
        // 64-bit FNV-1a: the start value and the multiplier are the standard FNV offset basis and
        // prime, and the multiply wraps modulo 2^64.
        hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    }
    *name = plat::FormatW(L"BrimlaUpdateMover-%016llx", static_cast<unsigned long long>(hash));
    return 0;
}

// m_name is declared before m_error, so it is already constructed when MoverLockName fills it
// inside m_error's initializer.
MoverLock::MoverLock(const std::wstring& dir) : m_error(MoverLockName(dir, &m_name)) {
    if (m_error == 0)
        m_error = plat::SingleInstance(m_name, &m_anotherAccount);
}

MoverLock::~MoverLock() {
    // Released only when the constructor took the name; a lock that failed owns nothing to
    // release.
    if (m_error == 0)
        plat::ReleaseSingleInstance(m_name);
}
