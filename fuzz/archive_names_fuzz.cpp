// Item names of a downloaded update archive through the unpacking's rule. The input makes a
// small ZIP: byte 0 bit 0 marks the names as UTF-8 (else they are in the ANSI code page), then
// lines: the listed file's move path, and up to 16 item names (each item holds its own name).
// The archive is read back with the program's reader; the names are judged as the unpacking
// judges them, and the listed file is extracted. A name that is not refused stays inside the
// folder it is joined to, also as Windows reads it; only the listed file is taken.
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "update/archive_item.h"
#include "update/move_list/update_path.h"
#include "update/zip_reader.h"

namespace {

constexpr size_t kMaxItems = 16;
constexpr unsigned long kUtf8NameFlag = 1u << 11;

const std::string& Folder() {
    static const std::string folder = MakeScratchFolder("archive-names-fuzz");
    return folder;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() <= kMaxItems) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool WriteArchive(const std::string& path, const std::vector<std::string>& names, bool utf8) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const std::string& name : names) {
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     0 /* stored */, 0, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                     nullptr, 0, 0, utf8 ? kUtf8NameFlag : 0, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, name.data(), static_cast<unsigned>(name.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The name as a path without a folder item's trailing separator.
std::wstring ItemPathOf(const std::wstring& name) {
    if (!name.empty() && (name.back() == L'/' || name.back() == L'\\'))
        return name.substr(0, name.size() - 1);
    return name;
}

// Joined to a folder, the path stays inside it as Windows reads it: not rooted, no drive or
// stream, and no part that is empty or only dots and blanks (Windows drops trailing dots and
// blanks, so such a part is the folder itself or a step up).
bool StaysInside(const std::wstring& path) {
    if (path.empty() || path.find(L':') != std::wstring::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of(L"\\/", start), path.size());
        std::wstring part = path.substr(start, end - start);
        while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
            part.pop_back();
        if (part.empty())
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool utf8 = (data[0] & 1) != 0;
    std::vector<std::string> lines =
        Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    // The move path comes from a list that passed the path rule.
    const std::wstring movePath = WithBackslashes(plat::Utf8ToWide(lines[0]));
    if (!IsSafeUpdatePath(movePath))
        return 0;
    lines.erase(lines.begin());

    const std::string archive = Folder() + "update.zip";
    Check(WriteArchive(archive, lines, utf8));

    CZipReader zip;
    if (!zip.Open(plat::Utf8ToWide(archive))) {
        Check(lines.empty());  // minizip opens no archive without items (nor does the unpacking)
        return 0;
    }
    bool taken = false;
    for (bool more = zip.First(); more; more = zip.Next()) {
        std::wstring name;
        Check(zip.CurrentName(&name));
        const ArchiveItemUse use = ArchiveItemUseOf(name, movePath);
        if (use == ArchiveItemUse::kRefuse)
            break;
        Check(StaysInside(ItemPathOf(name)));
        if (use == ArchiveItemUse::kSkip || taken)
            continue;
        Check(WithBackslashes(name) == movePath);
        Check(zip.ExtractCurrent(plat::Utf8ToWide(Folder() + "taken")) == UNZ_OK);
        taken = true;
    }
    zip.Close();
    return 0;
}
