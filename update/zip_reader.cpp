/*
 * Wraps one minizip handle held as m_zip: Open and Close manage it, First and Next move the
 * current item that CurrentName, CurrentSize and ExtractCurrent read. Extraction streams the item
 * in 64 KiB chunks into the target, stops at the declared size, and deletes the target on any
 * failure.
 */
#include "update/zip_reader.h"

#include <unzip.h>

#include <vector>

#include "platform/fs.h"
#include "platform/text.h"

namespace {

// Bit 11 of the ZIP general-purpose flags marks a name stored as UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr unsigned kChunk = 64 * 1024;

}  // namespace

CZipReader::~CZipReader() {
    Close();
}

bool CZipReader::Open(const std::wstring& path) {
    // Reopening releases the previous archive first, so no handle is lost.
    Close();
    m_zip = unzOpen64(plat::fs::Path(path).native().c_str());
    return m_zip != nullptr;
}

void CZipReader::Close() {
    if (m_zip)
        unzClose(static_cast<unzFile>(m_zip));
    // Clearing the handle makes a second Close, or the destructor after Close, do nothing.
    m_zip = nullptr;
}

long long CZipReader::Count() const {
    unz_global_info64 info{};
    if (!m_zip || unzGetGlobalInfo64(static_cast<unzFile>(m_zip), &info) != UNZ_OK)
        return -1;
    return static_cast<long long>(info.number_entry);
}

bool CZipReader::First() {
    return m_zip && unzGoToFirstFile(static_cast<unzFile>(m_zip)) == UNZ_OK;
}

bool CZipReader::Next() {
    return m_zip && unzGoToNextFile(static_cast<unzFile>(m_zip)) == UNZ_OK;
}

bool CZipReader::CurrentName(std::wstring* name) const {
    name->clear();
    if (!m_zip)
        return false;
    unz_file_info64 info{};
    // The first call reads only the header to learn the name's length; the second fills a buffer
    // of exactly that size.
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(m_zip), &info, nullptr, 0, nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    std::string bytes(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(m_zip), &info, bytes.data(),
                                static_cast<uLong>(bytes.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    *name = (info.flag & kUtf8NameFlag) ? plat::Utf8ToWide(bytes)
                                        : plat::FromCodePage(plat::kCpAcp, bytes);
    return true;
}

bool CZipReader::CurrentSize(uint64_t* size) const {
    *size = 0;
    unz_file_info64 info{};
    if (!m_zip || unzGetCurrentFileInfo64(static_cast<unzFile>(m_zip), &info, nullptr, 0, nullptr,
                                          0, nullptr, 0) != UNZ_OK)
        return false;
    *size = info.uncompressed_size;
    return true;
}

int CZipReader::ExtractCurrent(const std::wstring& target, uint64_t maxBytes, uint64_t* written) {
    if (written)
        *written = 0;
    if (!m_zip)
        return UNZ_PARAMERROR;
    const auto zip = static_cast<unzFile>(m_zip);
    uint64_t declared = 0;
    if (!CurrentSize(&declared))
        return UNZ_BADZIPFILE;
    // Refused before the item is opened or the target created, so nothing is left behind.
    if (declared > maxBytes)
        return kZipItemTooLarge;
    int result = unzOpenCurrentFile(zip);
    if (result != UNZ_OK)
        return result;
    plat::fs::File out;
    if (plat::fs::OpenShared(target, plat::fs::OpenMode::kCreateAlways, false, &out) != 0) {
        unzCloseCurrentFile(zip);
        return UNZ_ERRNO;
    }
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    for (;;) {
        // Gives the bytes read, 0 at the item's end, or a negative minizip error.
        const int got = unzReadCurrentFile(zip, buffer.data(), kChunk);
        if (got < 0) {
            result = got;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        // Since declared is at most maxBytes, this also keeps the maxBytes bound: with 100
        // declared, a chunk bringing the total to 150 stops here before those bytes are written.
        if (total > declared) {
            result = kZipItemTooLarge;
            break;
        }
        if (out.Write(buffer.data(), static_cast<size_t>(got)) != 0) {
            result = UNZ_ERRNO;
            break;
        }
    }
    // Closing the item checks its CRC once all of it was read.
    const int closed = unzCloseCurrentFile(zip);
    // The close result counts only when reading succeeded, so an earlier error is not overwritten.
    if (result == UNZ_OK)
        result = closed;
    // The output is closed before a failed target is deleted.
    out.Close();
    if (result != UNZ_OK) {
        plat::fs::DeleteFile(target);
        return result;
    }
    // Set only on success; after a failure it stays 0.
    if (written)
        *written = total;
    return UNZ_OK;
}
