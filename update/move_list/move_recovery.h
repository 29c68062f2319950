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

#include "platform/errors.h"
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
// takes it first, so a recovery never runs beside a mover at work. Made from the folder's final
// path (plat::fs::FinalPath), so every spelling of one folder (case, short names, a trailing
// separator, "\\?\", a link to it) gives one name, the one the installer looks for: 0, or the
// error of reading that path.
plat::DWORD MoverLockName(const std::wstring& dir, std::wstring* name);

// The single-instance name of the mover for one program folder, owned while this object
// lives. Error() is 0 when it is owned; kErrorAlreadyExists while another holds it (or another
// account's object stands in its place); the error of reading the folder's final path.
class MoverLock {
public:
    explicit MoverLock(const std::wstring& dir);
    ~MoverLock();
    MoverLock(const MoverLock&) = delete;
    MoverLock& operator=(const MoverLock&) = delete;

    plat::DWORD Error() const { return m_error; }
    // The name is held by a start of this program (a mover at work, a start recovering): not
    // taken for any other reason (another account's object, a final path that cannot be read).
    bool HeldByOurs() const { return m_error == plat::kErrorAlreadyExists && !m_anotherAccount; }

private:
    std::wstring m_name;
    plat::DWORD m_error = 0;
    bool m_anotherAccount = false;
};
