// Undoing the moves of an update (move_journal.h): the mover's after a failed move, and the
// rollback of a start that finds an interrupted update (move_recovery.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "update/move_list/move_journal.h"

class ILogger;

// The file operations of an undo, each with the retries its caller wants for a held file.
struct MoveUndoOps {
    // MoveFileEx with replace and write-through.
    std::function<plat::DWORD(const std::wstring& from, const std::wstring& to)> move;
    // ReplaceFile's role through to the disk: the replacement takes the replaced file's name,
    // the replaced file goes to the backup name.
    std::function<plat::DWORD(const std::wstring& replaced, const std::wstring& replacement,
                              const std::wstring& backup)>
        replace;
};

// Puts the program folder `dir` (with its trailing separator) back as it was before the
// journal's moves, the last move first, by what stands on the disk: a new file in place goes
// back where it waited; an original kept aside goes back under its name, the new file in its
// place going back where it waited, in one operation; a move never made is left as it is.
// Then the folders the update made go when they hold no file, and the kept folder when it
// holds none. True when every file is back; else the files not put back stay where they are
// (logged), and so does the kept folder. `takenBack` (when given) receives the targets whose
// new file went back where it waited.
bool UndoMoves(const std::wstring& dir, const MoveJournal& journal, const MoveUndoOps& ops,
               ILogger* log, std::vector<std::wstring>* takenBack = nullptr);

// Whether a folder (and every folder in it) holds no file.
bool FolderHoldsNoFile(const std::wstring& folder);
