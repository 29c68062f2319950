// Finishing or rolling back an update that a cut (power, a kill, a forced log-off) left half
// moved, by the journal the mover keeps (move_journal.h).
//
// The update is finished when every move is done: each target holds its new file (by its
// digest); then only its leftovers go (the kept originals, the move list, the journal).
// Otherwise it is rolled back: each new file goes back where it waited, each kept original
// back under its name, the folders the update made go, then the leftovers. Rolling back
// brings back the program that ran before the update, whose files were kept aside and are
// whole; finishing from the middle would trust new files the cut may have caught, and the
// next update check offers the update again. Either way the program folder is whole old or
// whole new, never a mix.
#pragma once

#include <string>

class ILogger;

enum class MoveRecovery {
    kNone,        // no journal: nothing was interrupted
    kFinished,    // the update was whole: its leftovers went
    kRolledBack,  // every file is back as before the update
    kUnfinished,  // the journal stays (unreadable, or a file could not be put back): the
                  // next start tries again; nothing was deleted
};

// dir: the program folder with its trailing separator. Logs what it found and did.
MoveRecovery RecoverInterruptedMove(const std::wstring& dir, ILogger* log);

// Whether a folder (and every folder in it) holds no file.
bool FolderHoldsNoFile(const std::wstring& folder);

// The single-instance name the mover owns while it works in `dir`. A start that would recover
// takes it first, so a recovery never runs beside a mover at work.
std::wstring MoverLockName(const std::wstring& dir);
