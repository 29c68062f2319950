/*
 * Appends log lines to a file as UTF-16LE bytes: each wide string is converted to UTF-16, and
 * every code unit is split into its low byte, then its high byte. The constructor writes the
 * byte-order mark only when the opened file is empty. Write masks secrets and adds the stamp, and
 * it writes nothing unless the constructor's setup succeeded.
 */
#include "common/file_log.h"

#include "common/log_buffer.h"
#include "common/log_mask.h"
#include "platform/text.h"

using SOUI::SStringW;

namespace {

std::string Utf16Le(const std::wstring& text) {
    const std::u16string units = plat::ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t u : units) {
        // Low byte first: U+FEFF becomes the bytes FF FE.
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

}  // namespace

CFileLog::CFileLog(const SStringW& path, bool /*writeAlways*/) : m_strPath(path) {
    if (plat::fs::OpenShared(plat::fs::Path(path.str()), plat::fs::OpenMode::kAppend, false,
                             &m_file) != 0) {
        return;
    }
    uint64_t size = 0;
    if (m_file.Size(&size) != 0 || (size == 0 && m_file.Write(Utf16Le(L"\xFEFF")) != 0)) {
        m_file.Close();
        return;
    }
    m_bOpened = true;
}

bool CFileLog::Write(const SStringW& text) {
    const std::wstring line =
        GetLogTimeStamp().str() + MaskSecrets(std::wstring_view(text.str())) + L"\r\n";
    // The stamp and masking are built before the lock is taken; only the check and the file write
    // are serialized.
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bOpened)
        return false;
    return m_file.Write(Utf16Le(line)) == 0;
}

bool CFileLog::ReadLast(size_t count, std::string* out) const {
    std::string bytes;
    if (plat::fs::ReadAll(plat::fs::Path(m_strPath.str()), &bytes) != 0)
        return false;
    *out = bytes.size() > count ? bytes.substr(bytes.size() - count) : bytes;
    return true;
}

bool CFileLog::DeleteIfTooLarge(const SStringW& path) {
    plat::fs::File file;
    const plat::fs::Path target(path.str());
    if (plat::fs::OpenShared(target, plat::fs::OpenMode::kRead, false, &file) != 0)
        return false;
    uint64_t size = 0;
    const bool tooLarge = file.Size(&size) == 0 && size > kMaxFileSize;
    // The handle opened here is closed before the delete is tried.
    file.Close();
    return tooLarge && plat::fs::DeleteFile(target) == 0;
}
