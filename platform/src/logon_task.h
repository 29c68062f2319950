// The log-on task that starts the program for one user (Task Scheduler 2.0): its name and its
// definition as the Task Scheduler's XML. Shared by the Windows backend and the tests.
#pragma once

#include <string>

namespace plat::autostart {

// "Brimla-<the user's SID>": one task per user, in the root folder.
std::wstring LogonTaskName(const std::wstring& userSid);

// The command of the task's action: the program's path in quotes, so a path with blanks can
// never start another program ("C:\Program.exe").
std::wstring TaskCommand(const std::wstring& program);

// The task: started when the user logs on, run in that user's session with the user's own
// token at its highest rights (InteractiveToken, HighestAvailable), at normal priority, on
// battery too, without a time limit, one instance at a time.
std::wstring LogonTaskXml(const std::wstring& userSid, const std::wstring& program);

// The elevation type of a user's token (TOKEN_ELEVATION_TYPE's values).
enum class TokenElevation { kDefault = 1, kFull = 2, kLimited = 3 };

// Whether the task, run at that user's highest rights, gets administrator rights: a split
// token (full or limited) has an elevated half; a token without one only when it is itself a
// member of Administrators (UAC off, the built-in Administrator). A standard user's task runs
// with the user's own token, and a program that asks for administrator rights does not start.
bool HighestRightsAreAdministrator(TokenElevation elevation, bool administratorsMember);

}  // namespace plat::autostart
