// The update mover: applies the move list "move.xml" that the client wrote after a verified
// update, then starts the client again with the result on its command line.
//
// All or nothing, also across a power cut. Every entry is checked before anything moves: its
// path must stay inside the program folder (the update's path rule), its file must wait under
// "autoTemp\" + path with the listed digest, and its target must not be a folder. The waiting
// files are flushed to the disk and the journal of the moves is written (move_journal.h);
// then each file is moved over its target (folders made as needed) with write-through moves,
// each file it replaces kept aside. A file held by another program (the ending client, a
// scanner) is tried again for a bounded time, in the flush as in the moves. Once every file is
// in place the kept files go; at the first failure every move is undone as a start undoes an
// interrupted update (move_undo.h: kept files back under their names, new files back into
// "autoTemp", folders it made removed), so the program folder is as before. The move list
// goes next, in either case, so it is never applied twice, and the journal last. A cut on the
// way leaves the journal, by which the next start finishes or rolls back the update
// (move_recovery.h). The entry "update.exe" is the mover itself, which the client put in place
// before starting it: it is skipped.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/types.h"
#include "update/move_list/move_journal.h"
#include "update/move_list/move_list.h"

class ILogger;

// What the restarted client finds on its command line.
constexpr wchar_t kMoveOkMarker[] = L"moveok~";
constexpr wchar_t kMoveFailMarker[] = L"movefail~ ";

// The client program in the program folder.
#ifdef _WIN32
constexpr wchar_t kClientFileName[] = L"Brimla.exe";
#else
constexpr wchar_t kClientFileName[] = L"brimla";
#endif

// Where the files a run replaces are kept until every move succeeded: a folder of the
// program folder (a name the update check passes over), with a number added when the name is
// taken.
constexpr wchar_t kKeptFolderName[] = L".update-kept";

// How long a file held by another program is tried again, in real time: a scanner may hold a
// freshly written program for many seconds.
constexpr std::chrono::milliseconds kHeldFileLimit(60000);
// How long the mover waits for the client that started it to end, in real time.
constexpr std::chrono::milliseconds kClientEndLimit(30000);
// How long a start of the client that fails is tried again, in real time: a scanner may hold
// the program just moved into place, and the user has no client until one starts.
constexpr std::chrono::milliseconds kClientStartLimit(30000);

class CMover {
public:
    // programDir: the program folder with its trailing separator. log may be null.
    CMover(std::wstring programDir, ILogger* log);
    virtual ~CMover() = default;
    CMover(const CMover&) = delete;
    CMover& operator=(const CMover&) = delete;

    // Applies the move list whole; false on a failure, with the error text set and the
    // program folder as it was (unless a file could not be put back: it is then logged, the
    // replaced files stay in the kept folder and the journal stays for the next start). Refuses
    // to run while the journal of an earlier update is there.
    bool Apply();
    // The check Apply makes before anything moves: the list's entries, each path under the
    // path rule, each waiting file with its digest. The entries to move (the mover itself left
    // out), or false with the error text set.
    bool CheckList(std::string_view bytes, std::vector<MoveListEntry>* toMove);
    const std::wstring& GetErrorText() const { return m_error; }

    // How long a held file is tried again (kHeldFileLimit unless set).
    void SetHeldFileLimit(std::chrono::milliseconds limit) { m_heldLimit = limit; }

    // How long a failing start of the client is tried again (kClientStartLimit unless set).
    void SetClientStartLimit(std::chrono::milliseconds limit) { m_startLimit = limit; }

    // Starts the client with the marker of the result as its whole command line, trying again
    // while it fails, unless the program is not there at all.
    plat::DWORD RestartClient(bool moved, plat::ProcessId* pid) const;

protected:
    // One attempt of each file operation, through to the disk (MoveFileEx with replace and
    // write-through; ReplaceFile's role: the replacement takes the replaced file's name, the
    // replaced file goes to the backup name; FlushFileBuffers of a file opened for writing).
    virtual plat::DWORD MoveFile(const std::wstring& from, const std::wstring& to);
    virtual plat::DWORD ReplaceFile(const std::wstring& replaced, const std::wstring& replacement,
                                    const std::wstring& backup);
    virtual plat::DWORD FlushFile(const std::wstring& path);
    // One attempt to start the client (CreateProcess).
    virtual plat::DWORD StartClient(const std::wstring& marker, plat::ProcessId* pid) const;

private:
    bool Fail(std::wstring text);
    bool CheckTargets(const std::vector<MoveListEntry>& toMove);
    std::wstring KeptFolder(const std::vector<MoveListEntry>& toMove) const;
    bool Plan(std::string_view listBytes, const std::vector<MoveListEntry>& toMove,
              MoveJournal* journal);
    bool WriteJournal(const MoveJournal& journal);
    bool MoveAll(const MoveJournal& journal);
    bool MoveOne(const JournalMove& move);
    bool PutBack(const MoveJournal& journal);
    template <typename Op>
    plat::DWORD WithRetries(Op op) const;

    std::wstring m_dir;
    ILogger* m_log;
    std::wstring m_error;
    std::chrono::milliseconds m_heldLimit = kHeldFileLimit;
    std::chrono::milliseconds m_startLimit = kClientStartLimit;
};

// The program: the folder of this program, one mover at a time per folder, the wait for the
// client that started it (when it did) to end, the recovery of an interrupted update, Apply,
// the restart. Returns the exit code (0 once the client was started). clientPid receives the
// started client's id when given.
int RunMover(ILogger* log, plat::ProcessId* clientPid = nullptr);
