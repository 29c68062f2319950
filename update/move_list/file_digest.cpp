/*
 * Hashes a file's whole content with MD5 in 64 KiB reads and compares digests without regard to
 * case. An open or read failure yields the empty string, so a caller comparing it with a real
 * digest sees a mismatch.
 */
#include "update/move_list/file_digest.h"

#include <cwctype>
#include <vector>

#include "common/md5.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace {

constexpr size_t kHashChunk = 64 * 1024;

}  // namespace

std::wstring FileDigest(const std::wstring& path) {
    plat::fs::File file;
    if (plat::fs::OpenShared(path, plat::fs::OpenMode::kRead, false, &file) != 0)
        return std::wstring();
    MD5 md5;
    std::vector<char> chunk(kHashChunk);
    for (;;) {
        size_t got = 0;
        // A failed read partway through gives up the partial hash rather than returning the digest
        // of a prefix.
        if (file.Read(chunk.data(), chunk.size(), &got) != 0)
            return std::wstring();
        if (got == 0)
            break;
        md5.update(chunk.data(), got);
    }
    return plat::Utf8ToWide(md5.toString());
}

bool SameTextNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}
