// The log-on task that starts the program for one user (Task Scheduler 2.0): its name and its
// definition as the Task Scheduler's XML. Shared by the Windows backend and the tests.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"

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

// What the decision below reads of a user's token; each call returns a Win32 error (0 = read).
class UserToken {
public:
    virtual ~UserToken() = default;
    virtual DWORD Elevation(TokenElevation* type) const = 0;
    // Whether the token holds Administrators as CheckTokenMembership counts it (enabled; the
    // deny-only group of a limited token is not held).
    virtual DWORD HoldsAdministrators(bool* yes) const = 0;
    // The other half of a split token (TokenLinkedToken).
    virtual DWORD Linked(std::unique_ptr<UserToken>* linked) const = 0;
};

// Whether the log-on task, run at that user's highest rights, gets administrator rights: the
// token the task would run with must hold Administrators. For a limited token that is its
// linked token (a split token is also given to non-administrators with sensitive groups, such
// as Backup Operators, whose elevated half holds no Administrators); for a full or an unsplit
// token, the token itself. A standard user's task runs with the user's own token, and a
// program that asks for administrator rights does not start. *yes is false on any error.
DWORD HighestRightsAreAdministrator(const UserToken& token, bool* yes);

}  // namespace plat::autostart
