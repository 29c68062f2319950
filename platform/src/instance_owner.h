// Whose an existing single-instance object is, and the notes of names another account made
// first: shared by the backends.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The owners an object of this program has: the Administrators group (what an elevated
// process makes) and SYSTEM, as SID text.
inline constexpr wchar_t kAdministratorsSid[] = L"S-1-5-32-544";
inline constexpr wchar_t kLocalSystemSid[] = L"S-1-5-18";

// Whether an existing object with this owner (SID text) is one of this program's. Any other
// owner, or none ("": missing or unreadable), is another account's: any local user may make a
// name first to lock the program out, but cannot make Administrators or SYSTEM its owner.
bool IsOurOwner(std::wstring_view ownerSid);

// Tells the sink set by SetForeignNameSink that another account made `name` first, owned by
// `ownerSid` ("" when unknown); kept for the sink while none is set. Once per name and process.
void NoteForeignName(const std::wstring& name, const std::wstring& ownerSid);

}  // namespace plat
