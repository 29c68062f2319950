// The mover's check of a move list on any "move.xml" content, against a program folder whose
// "autoTemp" holds a few waiting files. The check moves nothing; an entry it passes keeps the
// path rule, is not the mover itself and names a waiting file with the listed digest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/md5.h"
#include "fuzz/scratch_folder.h"
#include "mover/mover.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "update/move_list/move_list.h"
#include "update/move_list/update_path.h"

namespace {

struct Waiting {
    const char* path;
    const char* content;
};
// The files under "autoTemp" (the seed corpus lists them with these digests).
const Waiting kWaiting[] = {
    {"core.dll", "CORE"},
    {"bin/helper.exe", "HELPER"},
    {"update.exe", "MOVER"},
};

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        const std::string made = MakeScratchFolder("move-list-fuzz");
        for (const Waiting& file : kWaiting) {
            const std::string path = made + "autoTemp/" + file.path;
            Check(plat::fs::CreateDirs(
                      plat::fs::Path::FromNative(path.substr(0, path.find_last_of('/')))) == 0);
            Check(plat::fs::WriteAll(plat::fs::Path::FromNative(path), file.content) == 0);
        }
        return made;
    }();
    return folder;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = ProgramFolder();
    CMover mover(plat::Utf8ToWide(folder), nullptr);
    std::vector<MoveListEntry> toMove;
    if (!mover.CheckList(std::string_view(reinterpret_cast<const char*>(data), size), &toMove)) {
        Check(!mover.GetErrorText().empty());
        return 0;
    }
    for (const MoveListEntry& entry : toMove) {
        Check(IsSafeUpdatePath(entry.path));
        Check(Lower(entry.path) != L"update.exe");
        bool known = false;
        for (const Waiting& file : kWaiting) {
            if (WithBackslashes(plat::Utf8ToWide(file.path)) == WithBackslashes(entry.path)) {
                known = true;
                Check(Lower(entry.md5) ==
                      plat::Utf8ToWide(MD5(std::string(file.content)).toString()));
            }
        }
        Check(known);
    }
    // Nothing moved: every waiting file is still there.
    for (const Waiting& file : kWaiting) {
        std::string content;
        Check(plat::fs::ReadAll(plat::fs::Path::FromNative(folder + "autoTemp/" + file.path),
                                &content) == 0);
        Check(content == file.content);
    }
    return 0;
}
