// Windows kept whole on the screen's work area: where a window goes when it is placed,
// and where a companion window goes beside another.
//
//   CRect rc = FitIntoArea(wnd.GetWindowRect(), app->GetWorkArea());
//   CRect main = PlacePair(mainRect, inforSize, 10, area, 48);   // the main window, moved
//   CRect infor = PlaceBeside(main, inforSize, 10, area, 48);    // its companion beside it
//   auto at = FindClearPlace(notice, {mainTitleBar, mainButton}, area);  // off those parts
#pragma once

#include <optional>
#include <vector>

#include "kit/rect.h"

namespace SOUI {

// The rectangle moved (not resized) into the area. One wider or taller than the area keeps
// its right and top edges inside: the title bar and its close button stay in view.
CRect FitIntoArea(const CRect& rc, const CRect& area);

// Where a companion of `size` goes beside `anchor`, overlapping the anchor's edge by
// `overlap` pixels, at the anchor's top: on the right when it is whole there, else on the left
// when it is whole there, else on the side with more room; always inside the area (over the
// anchor when there is no room beside it). Lying over the anchor, it goes up so far that the
// anchor's bottom `keepClear` pixels stay uncovered, as far as the area allows.
CRect PlaceBeside(const CRect& anchor, CSize size, int overlap, const CRect& area,
                  int keepClear = 0);

// Where the anchor goes so that it and its companion beside it are both whole: inside the
// area and, when the companion has no room on either side, moved the least that gives it
// room. When the two cannot lie side by side in the area, the anchor goes to the area's right
// edge, so the companion lies over its left part and both close buttons stay in view, and
// down so far that the companion at the area's top leaves the anchor's bottom `keepClear`
// pixels uncovered (to the area's bottom when it is not tall enough for that).
CRect PlacePair(const CRect& anchor, CSize size, int overlap, const CRect& area, int keepClear = 0);

// The rectangle moved (not resized) the least, inside the area, so that it lies over none of
// the rectangles in `clear`; none when the area has no such place (or is empty).
std::optional<CRect> FindClearPlace(const CRect& rc, const std::vector<CRect>& clear,
                                    const CRect& area);

}  // namespace SOUI
