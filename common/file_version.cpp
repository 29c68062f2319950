/*
 * Reads the version information of the system library through the platform layer and formats it.
 * Open keeps a copy of the platform's version block and packs its language and code page into one
 * translation value. Every getter checks that block first and returns an empty result when Open
 * has not succeeded or Close has run.
 */
#include "common/file_version.h"

namespace {

constexpr wchar_t kSystemLibrary[] = L"kernel32.dll";

// High and Low split a packed DWORD into its 16-bit halves: 0x000A0000 gives 10 and 0.
plat::DWORD High(plat::DWORD v) {
    return v >> 16;
}

plat::DWORD Low(plat::DWORD v) {
    return v & 0xFFFFu;
}

}  // namespace

bool CFileVersion::Open(const wchar_t* /*path*/) {
    Close();
    plat::FileVersionInfo info;
    if (plat::GetFileVersion(kSystemLibrary, &info) != 0)
        return false;
    m_block = info;
    // For example, language 0x0409 with code page 0x04B0 packs to 0x040904B0.
    m_translation = (static_cast<plat::DWORD>(info.language) << 16) | info.codePage;
    return true;
}

void CFileVersion::Close() {
    m_block.reset();
    m_translation = 0;
}

SOUI::SStringW CFileVersion::GetFileVersion() const {
    SOUI::SStringW text;
    if (m_block) {
        text.Format(L"%u,%u,%u,%u", High(m_block->fileVersionMS), Low(m_block->fileVersionMS),
                    High(m_block->fileVersionLS), Low(m_block->fileVersionLS));
    }
    return text;
}

SOUI::SStringW CFileVersion::GetShortFileVersion() const {
    SOUI::SStringW text;
    if (m_block) {
        text.Format(L"%u,%u,%u", High(m_block->fileVersionMS), Low(m_block->fileVersionMS),
                    High(m_block->fileVersionLS));
    }
    return text;
}

SOUI::SStringW CFileVersion::GetProductVersion() const {
    SOUI::SStringW text;
    if (m_block) {
        text.Format(L"%u,%u,%u,%u", High(m_block->productVersionMS), Low(m_block->productVersionMS),
                    High(m_block->productVersionLS), Low(m_block->productVersionLS));
    }
    return text;
}

bool CFileVersion::GetFixedInfo(VS_FIXEDFILEINFO& info) const {
    if (!m_block)
        return false;
    // Fields the block does not carry keep the struct's defaults: the signature, the structure
    // version and zeros.
    info = VS_FIXEDFILEINFO();
    info.dwFileVersionMS = m_block->fileVersionMS;
    info.dwFileVersionLS = m_block->fileVersionLS;
    info.dwProductVersionMS = m_block->productVersionMS;
    info.dwProductVersionLS = m_block->productVersionLS;
    return true;
}

SOUI::SStringW CFileVersion::GetStringValue(const SOUI::SStringW& name,
                                            plat::DWORD translation) const {
    if (!m_block)
        return SOUI::SStringW();
    SOUI::SStringW subBlock;
    // %08lx writes eight lower-case hex digits, so translation 0x040904B0 queries
    // "\StringFileInfo\040904b0\" followed by the name.
    subBlock.Format(L"\\StringFileInfo\\%08lx\\%s",
                    static_cast<unsigned long>(translation ? translation : m_translation),
                    name.c_str());
    std::wstring value;
    if (!plat::VerQueryString(*m_block, subBlock.str(), &value))
        return SOUI::SStringW();
    return SOUI::SStringW(value);
}
