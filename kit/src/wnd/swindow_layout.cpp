// SWindow: geometry and placement by the layout's "pos" and "size".

#include "kit/swindow.h"

#include <algorithm>
#include <vector>

#include "kit/sattr.h"

namespace SOUI {

// The margins are not clamped, so margins wider than the window give a rect with negative width.
CRect SWindow::GetClientRect() const {
    CRect rc = m_rcWindow;
    rc.left += m_rcMargin.left;
    rc.top += m_rcMargin.top;
    rc.right -= m_rcMargin.right;
    rc.bottom -= m_rcMargin.bottom;
    return rc;
}

// Returns TRUE only when the rect changed.
BOOL SWindow::OnRelayout(const CRect& rc) {
    if (rc == m_rcWindow)
        return FALSE;
    m_rcWindow = rc;
    return TRUE;
}

// The skin's size wins when either of its sides is positive. Text is measured with the normal
// font's size plus both paddings: text 40x12 with m_nMarginX 3, m_nMarginY 2 and no m_rcMargin
// gives 46x16. With neither, the size is 0x0.
CSize SWindow::GetDesiredSize() {
    if (m_pBgSkin) {
        const CSize sz = m_pBgSkin->GetSkinSize();
        if (sz.cx > 0 || sz.cy > 0)
            return sz;
    }
    if (!m_strText.IsEmpty()) {
        CSize sz = MeasureTextDeterministic(m_strText, m_fonts[0].size);
        sz.cx += 2 * m_nMarginX + m_rcMargin.left + m_rcMargin.right;
        sz.cy += 2 * m_nMarginY + m_rcMargin.top + m_rcMargin.bottom;
        return sz;
    }
    return CSize();
}

CRect SWindow::GetChildrenLayoutRect() const {
    return GetClientRect();
}

// A root is never placed. With m_bManualPos the window keeps its own rect, but its children are
// still laid out.
void SWindow::UpdateLayout() {
    if (!m_pParent)
        return;
    if (!m_bManualPos) {
        const CRect p = m_pParent->GetChildrenLayoutRect();
        const Layout& l = m_layout;
        int x = p.left, y = p.top;
        // A far flag measures from the parent's right or bottom edge: in a parent spanning 0..200,
        // "-10" gives 190. Without a two- or four-part pos, the window sits at the parent's
        // top-left.
        if (l.count >= 2) {
            x = l.far[0] ? p.right + l.v[0] : p.left + l.v[0];
            y = l.far[1] ? p.bottom + l.v[1] : p.top + l.v[1];
        }
        CRect rc;
        if (l.count == 4) {
            const int r = l.far[2] ? p.right + l.v[2] : p.left + l.v[2];
            const int b = l.far[3] ? p.bottom + l.v[3] : p.top + l.v[3];
            // Taking the maximum turns an inverted rect into an empty one rather than a negative
            // one.
            rc = CRect(x, y, std::max(x, r), std::max(y, b));
        } else {
            CSize want;
            if (!l.hasWidth || !l.hasHeight)
                want = GetDesiredSize();
            // The explicit size comes first, then the desired size, then the rest of the parent:
            // with the parent's right at 200, x at 50 and neither set, the width is 150.
            const int w = l.hasWidth ? l.width : (want.cx > 0 ? want.cx : p.right - x);
            const int h = l.hasHeight ? l.height : (want.cy > 0 ? want.cy : p.bottom - y);
            rc = CRect(x, y, x + std::max(0, w), y + std::max(0, h));
        }
        OnRelayout(rc);
    }
    UpdateChildrenPosition();
}

void SWindow::UpdateChildrenPosition() {
    for (const auto& child : m_children)
        child->UpdateLayout();
}

// A leading '-' marks the far edge, so a part such as "-0" anchors to the far edge at offset 0.
// Any part count but 2 or 4, or any part that fails to parse, returns false with *layout
// unchanged.
bool SWindow::ParsePos(const SStringW& value, Layout* layout) {
    Layout l = *layout;
    std::vector<SStringW> parts;
    int start = 0;
    while (true) {
        const int comma = value.Find(L',', start);
        SStringW part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
        part.Trim();
        parts.push_back(part);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 4)
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        int v = 0;
        if (!ParseIntAttr(parts[i], &v))
            return false;
        l.v[i] = v;
        l.far[i] = !parts[i].IsEmpty() && parts[i][0] == L'-';
    }
    l.count = static_cast<int>(parts.size());
    *layout = l;
    return true;
}

}  // namespace SOUI
