// Finishing or rolling back an update that a cut (power, a kill, a forced log-off) left half
// moved, by the journal the mover keeps (move_journal.h).
//
// The update is finished when every move is done: each target holds its new file (by its
// digest); then only its leftovers go (the kept originals, the move list, the journal).
// Otherwise it is rolled back as the mover undoes a failed update (move_undo.h): each new file
// goes back where it waited, each kept original back under its name, the folders the update
// made go, then the leftovers. A file held by another program is tried again for 10 s.
// Rolling back brings back the program that ran before the update, whose files were kept aside
// and are whole; finishing from the middle would trust new files the cut may have caught, and
// the next update check offers the update again. Either way the program folder is whole old or
// whole new, never a mix.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

class ILogger;

enum class MoveRecovery {
    kNone,        // no journal: nothing was interrupted
    kFinished,    // the update was whole: its leftovers went
    kRolledBack,  // every file is back as before the update
    kUnfinished,  // the journal stays (unreadable, or a file could not be put back): the
                  // next start tries again; nothing was deleted
};

// dir: the program folder with its trailing separator. Logs what it found and did.
// `takenBack` (when given) receives the targets whose new file a rollback took out of its
// place: a program among them that runs now is newer than its files.
MoveRecovery RecoverInterruptedMove(const std::wstring& dir, ILogger* log,
                                    std::vector<std::wstring>* takenBack = nullptr);

// The single-instance name the mover owns while it works in `dir`. A start that would recover
// takes it first, so a recovery never runs beside a mover at work.
std::wstring MoverLockName(const std::wstring& dir);

// The single-instance name of the mover for one program folder, owned while this object
// lives.
class MoverLock {
public:
    explicit MoverLock(const std::wstring& dir)
        : m_name(MoverLockName(dir)), m_error(plat::SingleInstance(m_name)) {}
    ~MoverLock() {
        if (m_error == 0)
            plat::ReleaseSingleInstance(m_name);
    }
    MoverLock(const MoverLock&) = delete;
    MoverLock& operator=(const MoverLock&) = delete;

    plat::DWORD Error() const { return m_error; }

private:
    const std::wstring m_name;
    const plat::DWORD m_error;
};
