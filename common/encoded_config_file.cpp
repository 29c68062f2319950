/*
 * Loads a scrambled key-value file into a sorted map when the object is built, then serves Get and
 * Set from memory alone, so nothing reaches disk until Save. The constructor reads the file in 4
 * KiB chunks, unscrambles all the bytes with the file key, and splits the plain text on the
 * separator. Save rebuilds that text from the map and scrambles it with the same key.
 */
#include "common/encoded_config_file.h"

#include <utility>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace {

constexpr plat::UINT kGbk = 936;

std::string GbkText(const wchar_t* text) {
    return plat::ToCodePage(kGbk, text);
}

}  // namespace

CEncodedConfigFile::CEncodedConfigFile(std::string path)
    : m_strPath(std::move(path)), m_strKey(FileKey()) {
    plat::fs::File file;
    if (plat::fs::OpenShared(plat::fs::Path(m_strPath), plat::fs::OpenMode::kRead, false, &file) !=
        0) {
        m_strError = GbkText(L"打开文件失败");
        return;
    }
    std::string bytes;
    char chunk[4096];
    for (;;) {
        size_t got = 0;
        if (file.Read(chunk, sizeof(chunk), &got) != 0) {
            m_strError = GbkText(L"读取文件失败");
            return;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    // Unscrambled only after every chunk is appended, as one byte string.
    const std::string text = XorBytes(m_strKey, bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(m_strSeparator, start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        const size_t colon = piece.find(':');
        // The split is at the first colon, so a value may hold colons: "a:b:c" gives key "a" and
        // value "b:c".
        if (colon != std::string::npos)
            m_entries[piece.substr(0, colon)] = piece.substr(colon + 1);
        // For "a:1^^b:2" the pieces are "a:1" and "b:2". After the last piece, which has no
        // trailing separator, start passes text.size() and the loop ends.
        start = end + m_strSeparator.size();
    }
}

std::string CEncodedConfigFile::Get(const std::string& key, const std::string& defaultValue) const {
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? defaultValue : it->second;
}

bool CEncodedConfigFile::Set(const std::string& key, const std::string& value) {
    m_entries[key] = value;
    return true;
}

bool CEncodedConfigFile::Save() {
    std::string text;
    for (const auto& [key, value] : m_entries)
        text += key + ":" + value + m_strSeparator;
    if (plat::fs::WriteAll(plat::fs::Path(m_strPath), XorBytes(m_strKey, text)) != 0) {
        m_strError = GbkText(L"写入文件失败");
        return false;
    }
    return true;
}
