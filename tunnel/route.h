// Routes for the ranges of the route list that must not go through the tunnel: each range is
// added through a network adapter by copying that adapter's forwarding row, and deleted again
// at log-out, exit and restart.
//
// The object records the exact rows it created and deletes exactly those: a row it did not
// create (one the user or the system had, also for the same destination) is never deleted.
// Adding and deleting therefore go through the same object.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "kit/sstring.h"
#include "platform/iphlp.h"
#include "platform/types.h"
#include "tunnel/route_item.h"

class CRoute {
public:
    static constexpr int kTableError = 110;
    static constexpr int kFileError = 109;

    CRoute() = default;
    CRoute(const CRoute&) = delete;
    CRoute& operator=(const CRoute&) = delete;

    // Adds each range of the list (null: the own list) through the adapter with that interface
    // index, as a copy of the adapter's first forwarding row with the range's destination and
    // mask. A range that is no dotted address with a valid mask is skipped and logged.
    // 1, or 0 when the forwarding table cannot be read. adapterCount is not used.
    int AddRoutes(plat::DWORD ifIndex, int adapterCount, const std::vector<RouteItem>* list);
    // Deletes every row this object created that the forwarding table still holds. 1, or 0
    // when the table cannot be read (the rows stay recorded for the next call).
    int DeleteRoutes();
    // The list the default-route form of adding works on (not owned); 1.
    int SetList(const std::vector<RouteItem>* list);

    // Reads a route file (scrambled with the route key, one "ip|mask" a line) into the own
    // list; 1, or 0 with code 109 when the file cannot be opened.
    int LoadFile(const SOUI::SStringW& path);
    // Splits a line at its first "|"; false (logged) when it has none.
    bool SubString(const std::string& line, std::string& first, std::string& rest);
    // As AddRoutes on the set list (1 without one), through the adapter of the first default
    // route (destination 0.0.0.0).
    int AddRoutesViaDefault();

    SOUI::SStringW GetErrorText() const;
    int GetErrorCode() const;
    const std::vector<RouteItem>& GetOwnList() const { return m_ownList; }
    // The rows created and not yet deleted.
    std::vector<plat::MibIpForwardRow> GetAddedRows() const;

private:
    bool ReadTable(plat::MibIpForwardTable& table);
    // Adds the ranges as copies of the template row at `position` of the table.
    void AddFromTemplate(const plat::MibIpForwardRow& templateRow, size_t position,
                         const std::vector<RouteItem>& list);

    mutable std::mutex m_lock;
    SOUI::SStringW m_strError;
    int m_nError = 0;
    std::vector<RouteItem> m_ownList;
    const std::vector<RouteItem>* m_pList = nullptr;
    std::vector<plat::MibIpForwardRow> m_added;
};
