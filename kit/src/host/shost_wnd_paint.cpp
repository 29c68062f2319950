// SHostWnd: painting the tree and the drop-downs over it.

#include "kit/shost_wnd.h"

namespace SOUI {

void SHostWnd::Render(IRenderTarget& rt) {
    rt.Clear(0);
    PaintTree(rt);
    for (SWindow* popup : m_popups) {
        if (popup->IsVisible(FALSE))
            PaintPopupShadow(rt, popup->GetWindowRect());
        popup->PaintTree(rt);
    }
}

void SHostWnd::PaintPopupShadow(IRenderTarget& rt, const CRect& rc) {
    // A soft edge on the left, the right and below, fading out over three pixels.
    static constexpr Color kShade[] = {0x24000000u, 0x14000000u, 0x08000000u};
    for (int i = 0; i < 3; ++i) {
        const int d = i + 1;
        rt.FillSolidRect(CRect(rc.left - d, rc.top + d, rc.left - i, rc.bottom + i), kShade[i]);
        rt.FillSolidRect(CRect(rc.right + i, rc.top + d, rc.right + d, rc.bottom + i), kShade[i]);
        rt.FillSolidRect(CRect(rc.left - i, rc.bottom + i, rc.right + i, rc.bottom + d), kShade[i]);
    }
}

}  // namespace SOUI
