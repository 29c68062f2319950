/*
 * Keeps a file open against writing until LetGo or destruction, and answers whether a given path
 * is that held file.
 */
#include "write_hold.h"

#include "platform/fs.h"

WriteHold::WriteHold(const std::filesystem::path& path)
    : m_path(path), m_handle(OpenAgainstWriting(path)) {
    m_held = m_handle != nullptr;
}

WriteHold::~WriteHold() {
    LetGo();
}

void WriteHold::LetGo() {
    // Exchange lets only the first call close the handle, so LetGo from another thread followed by
    // the destructor closes once.
    if (m_held.exchange(false))
        CloseHold(m_handle);
}

bool WriteHold::Holds(const std::wstring& path) const {
    // Both paths go through plat::fs::Path so spellings with '\' or '/' compare equal.
    return m_held && plat::fs::Path(path).native() == plat::fs::Path(m_path.wstring()).native();
}
