// The update list as the update host sends it: decoded as the fetch decodes it (UTF-8 up to a
// zero byte), parsed and compared with the local files by the checker. A list that is taken
// has an https:// base and only paths (and archive move paths) that stay inside the program
// folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "platform/config.h"
#include "platform/text.h"
#include "update/auto_update.h"
#include "update/move_list/update_path.h"
#include "update/update_source.h"

namespace {

void UseScratchProgramFolder() {
    static const bool done = [] {
        plat::PlatformConfig config = plat::Config();
        config.exePathOverride = MakeScratchFolder("update-list-fuzz") + "brimla.exe";
        plat::SetConfig(config);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseScratchProgramFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = plat::Utf8ToWide(std::string_view(bytes.c_str()));

    CAutoUpdate update;
    if (!update.ParseListXml(text)) {
        Check(update.ListEntries().empty());
        return 0;
    }
    Check(IsHttpsUrl(update.BaseUrl()));
    for (const UpdateFileEntry& entry : update.ListEntries())
        Check(IsSafeUpdatePath(entry.path));
    update.Diff();
    Check(update.FetchList().size() == update.ListEntries().size());
    Check(update.MoveList().size() == update.FetchList().size());
    for (const MoveFileEntry& entry : update.MoveList())
        Check(IsSafeUpdatePath(entry.path));
    return 0;
}
