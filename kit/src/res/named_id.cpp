/*
 * Maps names to numeric IDs and back using a copied table, with binary search when the caller
 * declares the table sorted.
 */
#include "kit/snamed_id.h"

#include <algorithm>

namespace SOUI {

void SNamedID::Init(const SNamedIdEntry* entries, int count, BOOL sorted) {
    m_entries.clear();
    for (int i = 0; entries && i < count; ++i) {
        const wchar_t* name = entries[i].strName;
        // Each name is read up to its first NUL or 52 characters, whichever comes first.
        const auto len = std::find(name, name + 52, L'\0') - name;
        m_entries.push_back(Entry{SStringW(name, static_cast<int>(len)), entries[i].nID});
    }
    m_sorted = sorted != FALSE;
}

int SNamedID::Name2ID(const SStringW& name) const {
    if (m_sorted) {
        // Binary search assumes the entries are in SStringW::Compare order; a table flagged sorted
        // that is not can miss names.
        size_t lo = 0, hi = m_entries.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const int cmp = m_entries[mid].name.Compare(name);
            if (cmp == 0)
                return m_entries[mid].id;
            if (cmp < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // 0 is returned for a name that is not found.
        return 0;
    }
    // Linear search, so the first of any duplicate names wins.
    for (const auto& e : m_entries)
        if (e.name == name)
            return e.id;
    return 0;
}

SStringW SNamedID::ID2Name(int id) const {
    // Returns the first entry with this id, or an empty string when there is none.
    for (const auto& e : m_entries)
        if (e.id == id)
            return e.name;
    return SStringW();
}

}  // namespace SOUI
