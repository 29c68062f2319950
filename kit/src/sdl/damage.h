// What changed between two paintings of a window: each painting is recorded
// (SRecordingRenderTarget), its operations reduced to fingerprints, and the
// operations found in only one of the two paintings (after matching the
// longest common sequence) give the damaged rectangles. Pixels outside them
// come from the same operations in the same order, so they are unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/srecording_render_target.h"

namespace SOUI {
namespace raster {

struct SOpPrint {
    uint64_t hash = 0;
    CRect bounds;  // the pixels the operation may touch
    bool operator==(const SOpPrint& o) const { return hash == o.hash && bounds == o.bounds; }
};

std::vector<SOpPrint> Fingerprint(const std::vector<SRenderOp>& ops, CSize size);

// The damaged rectangles (merged; at most `maxRects`, else their union).
std::vector<CRect> Damage(const std::vector<SOpPrint>& before, const std::vector<SOpPrint>& after,
                          size_t maxRects = 8);

}  // namespace raster
}  // namespace SOUI
