// The named-ID table: control names of the layouts to integer ids.
#pragma once

#include <vector>

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {

// One entry as the generated table holds it: a zero-terminated name in a field
// of 52 code units and its id.
struct SNamedIdEntry {
    wchar_t strName[52];
    int nID;
};

class SNamedID {
public:
    // Installs a copy of the table. A table marked sorted (ascending by code
    // unit) is searched by bisection, any other one entry by entry.
    void Init(const SNamedIdEntry* entries, int count, BOOL sorted);
    // The id of a name, or 0 when the table does not hold it.
    int Name2ID(const SStringW& name) const;
    // The name of an id, or "" when the table does not hold it.
    SStringW ID2Name(int id) const;
    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry {
        SStringW name;
        int id;
    };
    std::vector<Entry> m_entries;
    bool m_sorted = false;
};

}  // namespace SOUI
