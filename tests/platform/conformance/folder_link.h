// A link to a folder, as a user or a program may leave one in a folder the program removes:
// a symbolic link here; a junction on Windows, or under Wine (which makes no junction) a
// symbolic link of the host's file system, which Wine shows as a folder's reparse point.
#pragma once

#include <string>

namespace conformance {

// Makes `link` (UTF-8 path) point to the folder `target`; false when it could not.
bool MakeFolderLink(const std::string& link, const std::string& target);
// Removes such a link where it is left (Wine cannot remove the host's link to a folder).
void DropFolderLink(const std::string& link);

}  // namespace conformance
