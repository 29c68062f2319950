// The mover's journal ".update-journal" in the program folder: written (and on the disk)
// before the first file moves, removed once the update is whole or wholly undone. It names the
// update (the digest of its move list), the folder where replaced files are kept, the folders
// the update makes and every move. A start that finds one finishes or rolls back that update
// before it deletes anything (move_recovery.h). The document, in UTF-8:
//   <journal update="<md5>" kept=".update-kept">
//     <folder path="lang"/>
//     <move source="autoTemp\bin\a.dll" target="bin\a.dll" kept=".update-kept\bin\a.dll"
//           md5="<md5 of the new file>"/>
//   </journal>
// Paths are relative to the program folder; "kept" is empty for a file that is new.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

constexpr wchar_t kMoveJournalFileName[] = L".update-journal";
// Beside a journal that a start could not carry out, once the user was told: the digest of
// that journal's bytes.
constexpr wchar_t kJournalToldFileName[] = L".update-journal-told";

struct JournalMove {
    std::wstring source;
    std::wstring target;
    std::wstring kept;
    std::wstring md5;
};

struct MoveJournal {
    std::wstring update;
    std::wstring keptDir;
    std::vector<std::wstring> madeDirs;  // in the order made
    std::vector<JournalMove> moves;      // in the order done
};

std::string MoveJournalXml(const MoveJournal& journal);

// Removes the journal of the program folder `dir` (with its trailing separator), and with it
// the note that the user was told of it; the journal's DeleteFile result.
plat::DWORD RemoveMoveJournal(const std::wstring& dir);

// False for bytes that are no journal, or a journal with a path that would leave the program
// folder (the update's path rule), a move without source, target or digest, or no kept folder.
bool ParseMoveJournal(std::string_view bytes, MoveJournal* journal);
