/*
 * Creates routes for route-list ranges by copying an existing forwarding row, either one on a
 * given interface or the first default route, and replacing its destination and mask. Every row
 * the IP helper reports as created goes into m_added, and DeleteRoutes works only from that
 * record. Each public method except GetOwnList takes m_lock, so ReadTable, AddFromTemplate and the
 * error fields are used only under it. LoadFile fills the own list from a scrambled file, and
 * SetList points the default-route form at a list owned elsewhere.
 */
#include "tunnel/route.h"

#include <algorithm>
#include <utility>

#include "common/masked_logger.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/text_convert.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/fs.h"

using SOUI::SStringW;

namespace {

constexpr size_t kFileChunk = 1024;

// Rows match on destination, mask, next hop and interface only; other fields such as the metric
// are ignored when checking whether a recorded row is still in the table.
bool SameRow(const plat::MibIpForwardRow& a, const plat::MibIpForwardRow& b) {
    return a.dwForwardDest == b.dwForwardDest && a.dwForwardMask == b.dwForwardMask &&
           a.dwForwardNextHop == b.dwForwardNextHop && a.dwForwardIfIndex == b.dwForwardIfIndex;
}

std::wstring Wide(const std::string& text) {
    return AnsiToWide(text);
}

}  // namespace

bool CRoute::ReadTable(plat::MibIpForwardTable& table) {
    plat::IIpHelper& helper = plat::IpHelper();
    plat::DWORD bytes = 0;
    // Two-step read: a call without a buffer asks for the size, and the real read follows only
    // when that call reports the buffer too small.
    plat::DWORD result = helper.GetIpForwardTable(nullptr, &bytes, false);
    if (result == plat::kErrorInsufficientBuffer)
        result = helper.GetIpForwardTable(&table, &bytes, false);
    else if (result == 0)
        result = plat::kErrorInvalidParameter;  // a size query that asks for no room
    if (result == 0)
        return true;
    // The system's code goes into the text, while m_nError holds the fixed code 110.
    m_strError = SStringW(plat::FormatW(L"GetIpForwardTable error: %d", result));
    m_nError = kTableError;
    return false;
}

int CRoute::AddRoutes(plat::DWORD ifIndex, int /*adapterCount*/,
                      const std::vector<RouteItem>* list) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A null list means the own list that LoadFile fills.
    const std::vector<RouteItem>& items = list ? *list : m_ownList;
    plat::MibIpForwardTable table;
    if (!ReadTable(table))
        return 0;
    for (size_t i = 0; i < table.table.size(); ++i) {
        // Only the first row on that interface serves as the template; its next hop, metric and
        // other fields carry over to every new row.
        if (table.table[i].dwForwardIfIndex == ifIndex) {
            AddFromTemplate(table.table[i], i, items);
            break;
        }
    }
    // Returns 1 even when no row uses the interface, in which case nothing is added.
    return 1;
}

int CRoute::AddRoutesViaDefault() {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::vector<RouteItem>* list = m_pList;
    if (!list)
        return 1;
    plat::MibIpForwardTable table;
    if (!ReadTable(table))
        return 0;
    for (size_t i = 0; i < table.table.size(); ++i) {
        // The first row with destination 0 is used, whatever its mask.
        if (table.table[i].dwForwardDest == 0) {
            AddFromTemplate(table.table[i], i, *list);
            break;
        }
    }
    return 1;
}

void CRoute::AddFromTemplate(const plat::MibIpForwardRow& templateRow, size_t position,
                             const std::vector<RouteItem>& list) {
    for (const RouteItem& item : list) {
        plat::MibIpForwardRow row = templateRow;
        // Each pass starts from a fresh copy of the template, so a skipped item leaves nothing
        // changed.
        if (!ParseRouteItem(item, row.dwForwardDest, row.dwForwardMask)) {
            g_logger->Warn(L"路由项无效，已跳过  IP：%s   掩码:%s ", Wide(item.ip),
                           Wide(item.mask));
            continue;
        }
        const plat::DWORD result = plat::IpHelper().CreateIpForwardEntry(row);
        if (result == 0) {
            // Only rows this call created are recorded; a row that already existed is neither
            // recorded nor logged.
            m_added.push_back(row);
        } else if (result != plat::kErrorObjectAlreadyExists) {
            // 5010: the row was there before (the user's or the system's); it is not ours.
            g_logger->Warn(L"CreateIpForwardEntry error: %d   第%d个  IP：%s   网关:%s ", result,
                           static_cast<int>(position), Wide(item.ip), Wide(item.mask));
        }
    }
}

int CRoute::DeleteRoutes() {
    std::lock_guard<std::mutex> lock(m_lock);
    // With nothing recorded, the method returns 1 without reading the table.
    if (m_added.empty())
        return 1;
    plat::MibIpForwardTable table;
    if (!ReadTable(table))
        return 0;

    std::vector<plat::MibIpForwardRow> kept;
    for (const plat::MibIpForwardRow& row : m_added) {
        const bool present = std::any_of(
            table.table.begin(), table.table.end(),
            [&](const plat::MibIpForwardRow& existing) { return SameRow(existing, row); });
        if (!present)
            continue;  // the system no longer has it
        const plat::DWORD result = plat::IpHelper().DeleteIpForwardEntry(row);
        // Not-found also counts as gone, so that row is dropped from the record.
        if (result != 0 && result != plat::kErrorNotFound) {
            g_logger->Warn(L"DeleteIpForwardEntry error: %d", result);
            kept.push_back(row);  // tried again by the next call
        }
    }
    // Only rows whose deletion failed stay recorded for the next call.
    m_added = std::move(kept);
    return 1;
}

int CRoute::SetList(const std::vector<RouteItem>* list) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pList = list;
    return 1;
}

int CRoute::LoadFile(const SStringW& path) {
    plat::fs::File file;
    // The lock is held while the whole file is read and parsed.
    std::lock_guard<std::mutex> lock(m_lock);
    if (plat::fs::OpenShared(path.str(), plat::fs::OpenMode::kRead, false, &file) != 0) {
        m_strError = L" 路由表 打开文件失败";
        m_nError = kFileError;
        return 0;
    }
    std::string text;
    char chunk[kFileChunk + 1];
    for (;;) {
        size_t got = 0;
        // Each chunk is zeroed first, and text is cut at the first NUL among the bytes read, so a
        // NUL in the file drops the rest of that chunk.
        std::fill(chunk, chunk + sizeof chunk, '\0');
        if (file.Read(chunk, kFileChunk, &got) != 0 || got == 0)
            break;
        text.append(chunk, std::find(chunk, chunk + got, '\0'));
    }
    file.Close();

    // The whole file is decoded as one string before it is split into lines.
    const std::string decoded = XorHexDecode(RouteKey(), text);
    size_t start = 0;
    // Only text that ends in '\n' forms a line; a final line without a newline is not read.
    for (size_t end = decoded.find('\n'); end != std::string::npos;
         start = end + 1, end = decoded.find('\n', start)) {
        std::string first;
        std::string rest;
        if (SubString(decoded.substr(start, end - start), first, rest))
            m_ownList.push_back(RouteItem{first, rest});
    }
    g_logger->Info(L"路由表共： %d个", static_cast<int>(m_ownList.size()));
    return 1;
}

bool CRoute::SubString(const std::string& line, std::string& first, std::string& rest) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) {
        g_logger->Error(L"CRoute::SubString errror");
        return false;
    }
    first = line.substr(0, bar);
    rest = line.substr(bar + 1);
    return true;
}

SStringW CRoute::GetErrorText() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strError;
}

int CRoute::GetErrorCode() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nError;
}

// A copy is returned under the lock, so the caller's vector does not change with later adds or
// deletes.
std::vector<plat::MibIpForwardRow> CRoute::GetAddedRows() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_added;
}
