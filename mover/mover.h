// The update mover: applies the move list "move.xml" that the client wrote after a verified
// update, then starts the client again with the result on its command line.
//
// All or nothing. Every entry is checked before anything moves: its path must stay inside the
// program folder (the update's path rule), its file must wait under "autoTemp\" + path with
// the listed digest, and its target must not be a folder. Then each file is moved over its
// target (folders made as needed), with a few retries while a target is still held by the
// ending client; each file it replaces is kept aside. Once every file is in place the kept
// files go; at the first failure every move is undone (kept files back under their names, new
// files back into "autoTemp", folders it made removed), so the program folder is as before.
// The move list goes last, in either case, so it is never applied twice. The entry
// "update.exe" is the mover itself, which the client put in place before starting it: it is
// skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/types.h"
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

class CMover {
public:
    // programDir: the program folder with its trailing separator. log may be null.
    CMover(std::wstring programDir, ILogger* log);
    virtual ~CMover() = default;
    CMover(const CMover&) = delete;
    CMover& operator=(const CMover&) = delete;

    // Applies the move list whole; false on a failure, with the error text set and the
    // program folder as it was (unless a file could not be put back: it is then logged, and
    // the replaced files stay in the kept folder).
    bool Apply();
    // The check Apply makes before anything moves: the list's entries, each path under the
    // path rule, each waiting file with its digest. The entries to move (the mover itself left
    // out), or false with the error text set.
    bool CheckList(std::string_view bytes, std::vector<MoveListEntry>* toMove);
    const std::wstring& GetErrorText() const { return m_error; }

    // Starts the client with the marker of the result as its whole command line.
    plat::DWORD RestartClient(bool moved, plat::ProcessId* pid) const;

protected:
    // One attempt of each file operation (MoveFileEx with replace, ReplaceFile).
    virtual plat::DWORD MoveFile(const std::wstring& from, const std::wstring& to);
    virtual plat::DWORD ReplaceFile(const std::wstring& target, const std::wstring& source,
                                    const std::wstring& kept);

private:
    // A move done, to be undone on a failure; kept is empty for a file that was new.
    struct Done {
        std::wstring source;
        std::wstring target;
        std::wstring kept;
    };

    bool Fail(std::wstring text);
    bool CheckTargets(const std::vector<MoveListEntry>& toMove);
    std::wstring KeptFolder(const std::vector<MoveListEntry>& toMove) const;
    bool MoveAll(const std::vector<MoveListEntry>& toMove);
    bool MoveOne(const MoveListEntry& entry, const std::wstring& keptDir, std::vector<Done>* done,
                 std::vector<std::wstring>* madeDirs);
    void PutBack(const std::vector<Done>& done, const std::vector<std::wstring>& madeDirs,
                 const std::wstring& keptDir);
    template <typename Op>
    plat::DWORD WithRetries(Op op) const;

    std::wstring m_dir;
    ILogger* m_log;
    std::wstring m_error;
};

// The program: the folder of this program, a settle pause for the ending client, Apply, the
// restart. Returns the exit code (0 once the client was started). clientPid receives the
// started client's id when given.
int RunMover(ILogger* log, plat::ProcessId* clientPid = nullptr);
