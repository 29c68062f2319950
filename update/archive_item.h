// What the unpacking does with one item of an update archive, judged by the item's name.
#pragma once

#include <string>

enum class ArchiveItemUse {
    kRefuse,  // the name would leave the folder: the whole archive is refused
    kSkip,    // a folder item, or a file other than the listed one
    kTake,    // the listed file
};

// name: the item's name as stored ('/' or '\' between parts, a folder item ends with one);
// movePath: the listed file's path ('\' between parts).
ArchiveItemUse ArchiveItemUseOf(const std::wstring& name, const std::wstring& movePath);
