/*
 * Builds the Task Scheduler definition of a per-user log-on task and decides whether that task
 * would run with administrator rights. The XML is a fixed template with two inserted values, the
 * SID (used twice) and the quoted program path, each passed through XmlText so that no character
 * of them can end an element or attribute early. The rights decision reads a token only through
 * the abstract UserToken.
 */
#include "platform/src/logon_task.h"

#include "platform/errors.h"

namespace plat::autostart {
namespace {

// Replaces the five characters XML reserves and copies every other one unchanged, so `a&b` becomes
// `a&amp;b`.
std::wstring XmlText(const std::wstring& text) {
    std::wstring out;
    for (const wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            case L'\'':
                out += L"&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::wstring LogonTaskName(const std::wstring& userSid) {
    // Not escaped: the SID goes into the name as given.
    return L"Brimla-" + userSid;
}

std::wstring TaskCommand(const std::wstring& program) {
    return L"\"" + program + L"\"";
}

std::wstring LogonTaskXml(const std::wstring& userSid, const std::wstring& program) {
    // Escaped once, then used for both the trigger's and the principal's UserId.
    const std::wstring user = XmlText(userSid);
    // The command is quoted first and escaped after, so `C:\My App\a.exe` appears as `&quot;C:\My
    // App\a.exe&quot;` in the Command element.
    return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           L"<Task version=\"1.2\" "
           L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           L"  <Triggers>\n"
           L"    <LogonTrigger>\n"
           L"      <Enabled>true</Enabled>\n"
           L"      <UserId>" +
           user +
           L"</UserId>\n"
           L"    </LogonTrigger>\n"
           L"  </Triggers>\n"
           L"  <Principals>\n"
           L"    <Principal id=\"User\">\n"
           L"      <UserId>" +
           user +
           L"</UserId>\n"
           L"      <LogonType>InteractiveToken</LogonType>\n"
           L"      <RunLevel>HighestAvailable</RunLevel>\n"
           L"    </Principal>\n"
           L"  </Principals>\n"
           L"  <Settings>\n"
           L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
           L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
           L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
           L"    <Enabled>true</Enabled>\n"
           L"    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
           L"    <Priority>5</Priority>\n"
           L"  </Settings>\n"
           L"  <Actions Context=\"User\">\n"
           L"    <Exec>\n"
           L"      <Command>" +
           XmlText(TaskCommand(program)) +
           L"</Command>\n"
           L"    </Exec>\n"
           L"  </Actions>\n"
           L"</Task>\n";
}

// Cleared first, so every error return below leaves it false.
DWORD HighestRightsAreAdministrator(const UserToken& token, bool* yes) {
    *yes = false;
    TokenElevation type = TokenElevation::kDefault;
    if (const DWORD error = token.Elevation(&type))
        return error;
    // A default (unsplit) or full token is the token the task runs with, so it is checked itself.
    if (type != TokenElevation::kLimited)
        return token.HoldsAdministrators(yes);
    // A limited token is the filtered half of a split token; its linked half carries the rights
    // the task would get.
    std::unique_ptr<UserToken> linked;
    if (const DWORD error = token.Linked(&linked))
        return error;
    // A successful call that gave no token is reported as an invalid handle.
    if (!linked)
        return kErrorInvalidHandle;
    // Read into a local, so *yes changes only when the check succeeds.
    bool held = false;
    if (const DWORD error = linked->HoldsAdministrators(&held))
        return error;
    *yes = held;
    return 0;
}

}  // namespace plat::autostart
