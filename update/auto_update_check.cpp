// CAutoUpdate: construction and the check.
#include <pugixml.hpp>

#include <cwctype>
#include <vector>

#include "common/app_info.h"
#include "common/masked_logger.h"
#include "common/service_settings.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "update/auto_update.h"
#include "update/move_list/file_digest.h"
#include "update/move_list/move_list.h"
#include "update/move_list/update_path.h"
#include "update/update_list_fetch.h"
#include "update/update_source.h"

namespace {

// Lowercases each character by itself with std::towlower; ParseListXml applies it to every listed
// digest before Diff looks that digest up among the FileMd5 results kept as keys of m_localFiles.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The file an archive entry holds: its path without the ".zip" ending.
std::wstring ArchiveMovePath(const std::wstring& path) {
    // Cuts the last four characters without checking what they are: bin\a.dll.zip gives bin\a.dll,
    // and a path shorter than four characters is returned as it is.
    return path.size() < 4 ? path : path.substr(0, path.size() - 4);
}

}  // namespace

CAutoUpdate::CAutoUpdate()
    : m_strTempName(kUpdateTempDirName),
      m_strAppDir(GetExeDirectory() + L"\\"),
      m_strTempDir(m_strAppDir + m_strTempName + L"\\") {
    const ServiceSettings& settings = GetServiceSettings();
    // Check tries these URLs in this order, so the fallback host is asked only when the fetch from
    // the main host fails.
    m_listUrls.push_back(UpdateListUrl(settings.updateHost));
    m_listUrls.push_back(UpdateListUrl(settings.updateFallbackHost));
}

CAutoUpdate::~CAutoUpdate() = default;

int CAutoUpdate::Check() {
    // Every result of an earlier check is cleared first, so a failed check leaves no stale
    // entries, fetch list or move list behind for DoUpdate.
    m_bNeedUpdate = 0;
    m_listEntries.clear();
    m_localFiles.clear();
    m_fetchList.clear();
    m_moveList.clear();
    const plat::DWORD start = plat::GetTickCount();

    if (!ScanLocalFiles(m_strAppDir)) {
        m_strError = m_strAppDir;
        m_nStatus = UPDATE_STATUS_SCAN_FAILED;
        return 0;
    }
    g_logger->Info(L"本地文件MD5 时间 :%d", static_cast<int>(plat::GetTickCount() - start));

    std::wstring reply;
    SOUI::SStringW error;
    bool fetched = false;
    // error is emptied for each URL, so when every fetch fails it holds the message of the last
    // URL tried, and that is what goes into m_strError.
    for (const SOUI::SStringW& url : m_listUrls) {
        error.Empty();
        if (FetchUpdateList(url, reply, error, m_cancelCheck)) {
            fetched = true;
            break;
        }
        g_logger->Error(L"获取自动更新url错误 %s  %s  ", url, error);
    }
    g_logger->Info(L"自动更新配置获取时间 :%d", static_cast<int>(plat::GetTickCount() - start));
    if (!fetched) {
        m_strError = SOUI::SStringW(L"获取自动更新url错误") + error;
        m_nStatus = UPDATE_STATUS_LIST_UNREACHABLE;
        return 0;
    }
    if (!ParseListXml(reply)) {
        m_nStatus = UPDATE_STATUS_PARSE_FAILED;
        return 0;
    }
    // Returns 1 even when nothing differs; whether any file must be fetched is read from
    // m_bNeedUpdate.
    Diff();
    return 1;
}

bool CAutoUpdate::ScanLocalFiles(const SOUI::SStringW& folder) {
    std::vector<plat::fs::DirEntry> entries;
    if (plat::fs::List(folder.str(), &entries) != 0)
        return false;
    for (const plat::fs::DirEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == L'.')
            continue;
        const SOUI::SStringW full = folder + entry.name.c_str();
        if (entry.isDir) {
            // The temp folder is left out so that files downloaded there earlier are not taken for
            // installed ones.
            if (entry.name != m_strTempName.str())
                ScanLocalFiles(full + L"\\");
            continue;
        }
        // Keyed by digest, not path: two files with the same content leave one entry holding the
        // path of the later one, and Diff counts a listed file as present when any local file has
        // its digest, wherever it lies.
        m_localFiles[FileMd5(full).str()] = RelativePath(full).str();
    }
    return true;
}

SOUI::SStringW CAutoUpdate::FileMd5(const SOUI::SStringW& path) {
    return SOUI::SStringW(FileDigest(path.str()).c_str());
}

SOUI::SStringW CAutoUpdate::RelativePath(const SOUI::SStringW& path) const {
    if (path.GetLength() <= m_strAppDir.GetLength())
        return SOUI::SStringW();
    return path.Mid(m_strAppDir.GetLength());
}

bool CAutoUpdate::ParseListXml(const std::wstring& text) {
    m_listEntries.clear();
    const std::string bytes = plat::WideToUtf8(text);
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    const std::wstring description = plat::Utf8ToWide(result.description());
    if (!result) {
        m_strError.Format(L"proxy xml :webbformed %s", description);
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "update") {
        m_strError.Format(L"xml :update %s", description);
        return false;
    }
    // Only the first url child is read, and only file elements that follow it as its siblings are
    // listed; file elements before it are ignored.
    const pugi::xml_node url = root.child("url");
    if (!url) {
        m_strError.Format(L"xml :url %s", description);
        return false;
    }
    const std::wstring base = plat::Utf8ToWide(url.child_value());
    if (!IsHttpsUrl(base)) {
        m_strError.Format(L"xml :url %s", base);
        return false;
    }

    // Entries are collected locally and committed together with the base only after all of them
    // pass, so a rejected list leaves m_listEntries empty and m_strBaseUrl as it was.
    std::vector<UpdateFileEntry> entries;
    for (pugi::xml_node file = url.next_sibling("file"); file; file = file.next_sibling("file")) {
        UpdateFileEntry entry;
        entry.md5 = Lower(plat::Utf8ToWide(file.attribute("md5").value()));
        entry.path = WithBackslashes(plat::Utf8ToWide(file.attribute("path").value()));
        // Only the exact value 1 marks an archive; a missing attribute gives an empty value and so
        // 0.
        entry.zip = std::string(file.attribute("zip").value()) == "1" ? 1 : 0;
        if (!IsSafeUpdatePath(entry.path) ||
            (entry.zip && !IsSafeUpdatePath(ArchiveMovePath(entry.path)))) {
            m_strError.Format(L"xml :path %s", entry.path);
            return false;
        }
        entries.push_back(std::move(entry));
    }
    m_strBaseUrl = base;
    m_listEntries = std::move(entries);
    return true;
}

void CAutoUpdate::Diff() {
    m_nZipCount = 0;
    for (size_t i = 0; i < m_listEntries.size(); ++i) {
        const UpdateFileEntry& entry = m_listEntries[i];
        // For an archive, entry.md5 must match the unpacked file, since VerifyMd5 checks it there,
        // and that same digest is compared with the local files here.
        if (m_localFiles.count(entry.md5))
            continue;
        // m_fetchList holds indexes into m_listEntries, and m_moveList gets the path that will
        // exist in the temp folder after unpacking. E.g. with a.dll present and b.dll.zip missing,
        // m_fetchList is {1}, m_moveList is {b.dll} and m_nZipCount is 1.
        m_fetchList.push_back(i);
        m_bNeedUpdate = 1;
        if (entry.zip) {
            m_moveList.push_back(MoveFileEntry{ArchiveMovePath(entry.path), entry.md5});
            ++m_nZipCount;
        } else {
            m_moveList.push_back(MoveFileEntry{entry.path, entry.md5});
        }
    }
}
