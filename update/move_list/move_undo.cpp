/*
 * Rolls a program folder back by its journal. UndoMoves walks the moves last first, and for each
 * one Undo checks which of the target, the source and the kept copy exist to tell how far the move
 * got, then puts files back through the caller's move and replace operations. Every move is tried
 * even after one fails; only then are emptied folders removed.
 */
#include "update/move_list/move_undo.h"

#include "platform/format.h"
#include "platform/fs.h"
#include "platform/logger.h"

namespace {

class Undo {
public:
    Undo(const std::wstring& dir, const MoveUndoOps& ops, ILogger* log)
        : m_dir(dir), m_ops(ops), m_log(log) {}

    // One move undone; false when a file could not go back.
    bool Move(const JournalMove& move, std::vector<std::wstring>* takenBack) const {
        const std::wstring target = m_dir + move.target;
        const std::wstring source = m_dir + move.source;
        // Example: source gone, target present and kept copy present means the original was set
        // aside and the new file moved in, so one replace puts the original back under its name
        // and sends the new file to the source path.
        const bool newInPlace = Exists(target) && !Exists(source);
        if (move.kept.empty()) {
            if (!newInPlace)
                return true;
            if (const plat::DWORD e = Put(source, [&] { return m_ops.move(target, source); })) {
                Error(plat::FormatW(L"cannot move %s back (%d)", target, static_cast<int>(e)));
                return false;
            }
            Taken(move, takenBack);
            return true;
        }
        const std::wstring kept = m_dir + move.kept;
        if (!Exists(kept))
            return true;  // its original never left its place
        const plat::DWORD e = newInPlace
                                  ? Put(source, [&] { return m_ops.replace(target, kept, source); })
                                  : Put(target, [&] { return m_ops.move(kept, target); });
        if (e != 0) {
            Error(plat::FormatW(L"cannot put back %s (%d)", target, static_cast<int>(e)));
            return false;
        }
        if (newInPlace)
            Taken(move, takenBack);
        if (m_log)
            m_log->Info(L"put back %s", move.target);
        return true;
    }

    // The folders the update made, when they hold no file; the kept folder, when every file is
    // back and it holds none.
    bool RemoveFolders(const MoveJournal& journal, bool whole) const {
        // Made folders are visited last made first, so a folder made inside another goes before
        // its parent is checked.
        for (auto it = journal.madeDirs.rbegin(); it != journal.madeDirs.rend(); ++it) {
            const std::wstring folder = m_dir + *it;
            if (plat::fs::Exists(folder, true) && FolderHoldsNoFile(folder))
                plat::fs::DeleteTree(folder);
        }
        const std::wstring keptDir = m_dir + journal.keptDir;
        if (!plat::fs::Exists(keptDir, true))
            return whole;
        if (!whole || !FolderHoldsNoFile(keptDir)) {
            Error(L"the replaced files stay in " + keptDir);
            return false;
        }
        plat::fs::DeleteTree(keptDir);
        return true;
    }

private:
    static bool Exists(const std::wstring& path) { return plat::fs::Exists(path, false); }

    // An operation that puts a file at `to`, its folder made first.
    template <typename Op>
    static plat::DWORD Put(const std::wstring& to, Op op) {
        // The parent is made first so that a missing folder does not fail the operation; its own
        // result is ignored, and any real failure comes from op.
        plat::fs::CreateDirs(plat::fs::ParentOf(to));
        return op();
    }

    static void Taken(const JournalMove& move, std::vector<std::wstring>* takenBack) {
        if (takenBack)
            takenBack->push_back(move.target);
    }

    void Error(const std::wstring& text) const {
        if (m_log)
            m_log->Error(L"%s", text);
    }

    // These are references: an Undo must not outlive the dir and ops it was built from, as
    // UndoMoves ensures.
    const std::wstring& m_dir;
    const MoveUndoOps& m_ops;
    ILogger* const m_log;
};

}  // namespace

bool UndoMoves(const std::wstring& dir, const MoveJournal& journal, const MoveUndoOps& ops,
               ILogger* log, std::vector<std::wstring>* takenBack) {
    const Undo undo(dir, ops, log);
    bool whole = true;
    for (auto it = journal.moves.rbegin(); it != journal.moves.rend(); ++it)
        whole = undo.Move(*it, takenBack) && whole;
    return undo.RemoveFolders(journal, whole);
}

bool FolderHoldsNoFile(const std::wstring& folder) {
    std::vector<plat::fs::DirEntry> entries;
    // A folder that cannot be listed counts as holding a file, so it is left in place.
    if (plat::fs::List(folder, &entries) != 0)
        return false;
    for (const plat::fs::DirEntry& entry : entries) {
        if (!entry.isDir || !FolderHoldsNoFile(folder + L"\\" + entry.name))
            return false;
    }
    return true;
}
