// The unpacking's judgement of archive item names.
#include "update/archive_item.h"

#include <gtest/gtest.h>

namespace {

struct ItemCase {
    const wchar_t* name;
    ArchiveItemUse use;
};

TEST(ArchiveItem, NamesAgainstTheListedFile) {
    const ItemCase cases[] = {
        {L"bin/core.dll", ArchiveItemUse::kTake},
        {L"bin\\core.dll", ArchiveItemUse::kTake},
        {L"bin/", ArchiveItemUse::kSkip},
        {L"bin/core.dll/", ArchiveItemUse::kSkip},  // a folder of that name
        {L"bin/other.dll", ArchiveItemUse::kSkip},
        {L"BIN/core.dll", ArchiveItemUse::kSkip},
        {L"../bin/core.dll", ArchiveItemUse::kRefuse},
        {L"bin/../../core.dll", ArchiveItemUse::kRefuse},
        {L"/bin/core.dll", ArchiveItemUse::kRefuse},
        {L"C:bin/core.dll", ArchiveItemUse::kRefuse},
        {L"bin/. ./core.dll", ArchiveItemUse::kRefuse},
        {L"bin//core.dll", ArchiveItemUse::kRefuse},
        {L"bin/core.dll:stream", ArchiveItemUse::kRefuse},
        {L"bin/co\x01re.dll", ArchiveItemUse::kRefuse},
        {L"bin/aux.dll", ArchiveItemUse::kRefuse},
        {L"Lpt3/core.dll", ArchiveItemUse::kRefuse},
        {L"bin/CONIN$.dll", ArchiveItemUse::kRefuse},
        {L"conout$/core.dll", ArchiveItemUse::kRefuse},
        {L"bin./core.dll", ArchiveItemUse::kRefuse},
        {L"bin/core.dll.", ArchiveItemUse::kRefuse},
        {L"bin/core.dll ", ArchiveItemUse::kRefuse},
        {L"bin /", ArchiveItemUse::kRefuse},
        {L"../", ArchiveItemUse::kRefuse},
        {L"", ArchiveItemUse::kRefuse},
    };
    for (const ItemCase& c : cases)
        EXPECT_EQ(c.use, ArchiveItemUseOf(c.name, L"bin\\core.dll")) << std::wstring(c.name);
}

}  // namespace
