// The update mover: applies the move list "move.xml" that the client wrote after a verified
// update, then starts the client again with the result on its command line.
//
// Every entry is checked before anything moves: its path must stay inside the program folder
// (the update's path rule), its file must wait under "autoTemp\" + path and must still have the
// listed digest. Then each file is moved over its target (folders made as needed), with a few
// retries while a target is still held by the ending client. The entry "update.exe" is the
// mover itself, which the client put in place before starting it: it is skipped. The move list
// is removed afterwards, so it is never applied twice.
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

class CMover {
public:
    // programDir: the program folder with its trailing separator. log may be null.
    CMover(std::wstring programDir, ILogger* log);

    // Applies the move list; false at the first failure, with the error text set.
    bool Apply();
    // The check Apply makes before anything moves: the list's entries, each path under the
    // path rule, each waiting file with its digest. The entries to move (the mover itself left
    // out), or false with the error text set.
    bool CheckList(std::string_view bytes, std::vector<MoveListEntry>* toMove);
    const std::wstring& GetErrorText() const { return m_error; }

    // Starts the client with the marker of the result as its whole command line.
    plat::DWORD RestartClient(bool moved, plat::ProcessId* pid) const;

private:
    bool Fail(std::wstring text);
    plat::DWORD MoveWithRetries(const std::wstring& from, const std::wstring& to) const;

    std::wstring m_dir;
    ILogger* m_log;
    std::wstring m_error;
};

// The program: the folder of this program, a settle pause for the ending client, Apply, the
// restart. Returns the exit code (0 once the client was started). clientPid receives the
// started client's id when given.
int RunMover(ILogger* log, plat::ProcessId* clientPid = nullptr);
