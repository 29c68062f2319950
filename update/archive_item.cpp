/*
 * Classifies one archive item name, e.g. with movePath "bin\a.dll": "bin/a.dll" is taken, "bin/"
 * and "bin/b.dll" are skipped, and a name that IsSafeUpdatePath rejects is refused.
 */
#include "update/archive_item.h"

#include "update/move_list/update_path.h"

ArchiveItemUse ArchiveItemUseOf(const std::wstring& name, const std::wstring& movePath) {
    // A folder item loses its one trailing separator.
    const bool isFolder = !name.empty() && (name.back() == L'/' || name.back() == L'\\');
    const std::wstring path = isFolder ? name.substr(0, name.size() - 1) : name;
    if (!IsSafeUpdatePath(path))
        return ArchiveItemUse::kRefuse;
    if (isFolder || WithBackslashes(path) != movePath)
        return ArchiveItemUse::kSkip;
    return ArchiveItemUse::kTake;
}
