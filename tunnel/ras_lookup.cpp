#include "tunnel/ras_lookup.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/errors.h"

namespace {

// The record sizes of this build's architecture, newest first: each but the oldest is tried,
// and the oldest is taken without a call when every other one was refused.
constexpr size_t kProbeSizeCount = std::size(plat::kRasConnSizes) - 1;
constexpr plat::DWORD kLastProbeSize = plat::kRasConnSizes[kProbeSizeCount];

bool Matches(const plat::RasConnRecord& record, const std::wstring& text) {
    return record.entryName.find(text) != std::wstring::npos;
}

}  // namespace

RasLookup FindRasConnection(const std::wstring& text) {
    plat::IRas& ras = plat::Ras();
    RasLookup lookup;

    // Probe: one record, stepping down the sizes while the system answers 632.
    std::vector<plat::RasConnRecord> probe(1);
    plat::DWORD bytes = 0;
    plat::DWORD count = 0;
    bool refused = true;
    for (size_t i = 0; i < kProbeSizeCount; ++i) {
        const plat::DWORD size = plat::kRasConnSizes[i];
        probe.assign(1, plat::RasConnRecord());
        probe[0].size = size;
        bytes = size;
        if (ras.EnumConnections(&probe, &bytes, &count) != plat::kRasInvalidSize) {
            refused = false;
            break;
        }
    }
    if (refused) {
        probe.assign(1, plat::RasConnRecord());
        probe[0].size = kLastProbeSize;
    }

    // The size query offers no room: a byte count of 0, the form the system documents.
    bytes = 0;
    const plat::DWORD query = ras.EnumConnections(nullptr, &bytes, &count);
    if (query == plat::kRasBufferTooSmall) {
        const plat::DWORD records = std::max<plat::DWORD>(1, bytes / plat::kRasConnSize);
        std::vector<plat::RasConnRecord> all(records);
        all[0].size = plat::kRasConnSize;
        if (ras.EnumConnections(&all, &bytes, &count) == 0) {
            const size_t n = std::min<size_t>(count, all.size());
            for (size_t i = 0; i < n; ++i) {
                if (Matches(all[i], text)) {
                    lookup.outcome = RasLookup::Outcome::kFound;
                    lookup.entryName = all[i].entryName;
                    lookup.handle = all[i].handle;
                    return lookup;
                }
            }
        }
        return lookup;
    }

    if (count == 1) {
        if (!probe.empty() && Matches(probe[0], text)) {
            lookup.outcome = RasLookup::Outcome::kFound;
            lookup.entryName = probe[0].entryName;
            lookup.handle = probe[0].handle;
        } else {
            lookup.outcome = RasLookup::Outcome::kOtherSingle;
        }
    } else if (count > 1) {
        lookup.outcome = RasLookup::Outcome::kSizeQueryFailed;
        lookup.error = query;
    }
    return lookup;
}
