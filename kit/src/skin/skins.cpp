/*
 * Turns named attributes into drawing state for skin objects and paints one state of a control
 * into a rectangle. Each SetAttributeW checks its own names without regard to case and passes any
 * other name on to another SetAttributeW, ending at SObject, so common keys such as name and alpha
 * work for every skin. SSkinImgList cuts one bitmap into equal state cells along one axis and
 * draws a cell stretched or tiled. SSkinImgFrame keeps that cutting but overrides DrawSource to
 * draw the cell as a nine-patch, SSkinColorRect fills a colour per state, and SSkinGif treats the
 * state as a frame index. The skin's own alpha is multiplied with the alpha of each draw call.
 */
#include <algorithm>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/sskin.h"

namespace SOUI {

// True when the name matches this object's own class name or any name SObject::IsClass accepts.
BOOL ISkinObj::IsClass(const wchar_t* name) const {
    return detail::SameClassName(GetClassName(), name) || SObject::IsClass(name);
}

// S_FALSE for "scale" reports success while storing nothing; a bad alpha returns E_INVALIDARG and
// leaves the old value.
HRESULT ISkinObj::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"name") == 0) {
        m_name = value;
        return S_OK;
    }
    if (name.CompareNoCase(L"alpha") == 0) {
        int v = 0;
        if (!ParseIntAttr(value, &v))
            return E_INVALIDARG;
        // Out-of-range numbers are clamped rather than rejected, e.g. "300" gives 255 and "-5"
        // gives 0.
        m_alpha = static_cast<BYTE>(std::clamp(v, 0, 255));
        return S_OK;
    }
    if (name.CompareNoCase(L"scale") == 0)
        return S_FALSE;
    return SObject::SetAttributeW(name, value, bLoading);
}

// --- imglist ---

HRESULT SSkinImgList::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int v = 0;
    bool b = false;
    if (name.CompareNoCase(L"src") == 0) {
        // Loading goes through the application singleton; with no application or a failed load the
        // call returns E_FAIL and the previous image stays.
        SApplication* app = SApplication::getSingletonPtr();
        SAutoRefPtr<IBitmap> img = app ? app->LoadImage(value) : SAutoRefPtr<IBitmap>();
        if (!img)
            return E_FAIL;
        m_pImg = img;
        return S_OK;
    }
    if (name.CompareNoCase(L"states") == 0) {
        // A state count below 1 is rejected, so m_nStates set here is at least 1.
        if (!ParseIntAttr(value, &v) || v < 1)
            return E_INVALIDARG;
        m_nStates = v;
        return S_OK;
    }
    if (name.CompareNoCase(L"vertical") == 0) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bVertical = b;
        return S_OK;
    }
    if (name.CompareNoCase(L"tile") == 0) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bTile = b;
        return S_OK;
    }
    // Accepts a level name or an integer clamped to 0..3, e.g. "7" becomes 3; anything else is
    // E_INVALIDARG.
    if (name.CompareNoCase(L"filterLevel") == 0) {
        if (value.CompareNoCase(L"none") == 0)
            m_filterLevel = kFilterNone;
        else if (value.CompareNoCase(L"low") == 0)
            m_filterLevel = kFilterLow;
        else if (value.CompareNoCase(L"medium") == 0)
            m_filterLevel = kFilterMedium;
        else if (value.CompareNoCase(L"high") == 0)
            m_filterLevel = kFilterHigh;
        else if (ParseIntAttr(value, &v))
            m_filterLevel = static_cast<FilterLevel>(std::clamp(v, 0, 3));
        else
            return E_INVALIDARG;
        return S_OK;
    }
    // Names not handled above fall back to the common skin attributes.
    return ISkinObj::SetAttributeW(name, value, bLoading);
}

// Cell size is the image divided by the state count along the chosen axis with integer division,
// e.g. a 120x30 image with 4 states, horizontal, gives 30x30; with no image the size is empty.
CSize SSkinImgList::GetSkinSize() const {
    if (!m_pImg)
        return CSize();
    CSize sz = m_pImg->Size();
    if (m_bVertical)
        sz.cy /= std::max(1, m_nStates);
    else
        sz.cx /= std::max(1, m_nStates);
    return sz;
}

CRect SSkinImgList::SourceRect(int state) const {
    const CSize sz = GetSkinSize();
    // The state is clamped into [0, states-1], e.g. state 7 with 4 states of 30x30 cells picks
    // cell 3, source rect (90,0,120,30); negative states pick cell 0.
    const int s = std::clamp(state, 0, std::max(0, m_nStates - 1));
    return m_bVertical ? CRect(0, s * sz.cy, sz.cx, (s + 1) * sz.cy)
                       : CRect(s * sz.cx, 0, (s + 1) * sz.cx, sz.cy);
}

// The single drawing step that subclasses replace; the cell is tiled or stretched over rc using
// the stored filter level.
void SSkinImgList::DrawSource(IRenderTarget& rt, const CRect& rc, IBitmap* img, const CRect& src,
                              BYTE alpha) {
    rt.DrawBitmapEx(rc, img, src, m_bTile ? kExpandTile : kExpandStretch, m_filterLevel, alpha);
}

void SSkinImgList::Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) {
    if (!m_pImg)
        return;
    // The product is computed in int before the cast, so it stays within 0..255, e.g. alpha 200
    // and m_alpha 128 give 200*128/255 = 100.
    const BYTE a = static_cast<BYTE>(alpha * m_alpha / 255);
    DrawSource(rt, rc, m_pImg.get(), SourceRect(state), a);
}

// --- imgframe ---

HRESULT SSkinImgFrame::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int v = 0;
    if (name.CompareNoCase(L"margin") == 0) {
        std::vector<int> parts;
        if (!ParseIntList(value, &parts))
            return E_INVALIDARG;
        // One value sets all four edges, two set left/right then top/bottom, four set left, top,
        // right, bottom; any other count is rejected.
        if (parts.size() == 1)
            m_rcMargin = CRect(parts[0], parts[0], parts[0], parts[0]);
        else if (parts.size() == 2)
            m_rcMargin = CRect(parts[0], parts[1], parts[0], parts[1]);
        else if (parts.size() == 4)
            m_rcMargin = CRect(parts[0], parts[1], parts[2], parts[3]);
        else
            return E_INVALIDARG;
        return S_OK;
    }
    // Each entry names an attribute and one or two margin fields it writes; b is null for
    // single-edge names.
    struct Edge {
        const wchar_t* name;
        LONG* a;
        LONG* b;
    };
    // margin-x and margin-y write both opposite edges with one value; left, top, right and bottom
    // write one edge.
    const Edge edges[] = {{L"margin-x", &m_rcMargin.left, &m_rcMargin.right},
                          {L"margin-y", &m_rcMargin.top, &m_rcMargin.bottom},
                          {L"left", &m_rcMargin.left, nullptr},
                          {L"top", &m_rcMargin.top, nullptr},
                          {L"right", &m_rcMargin.right, nullptr},
                          {L"bottom", &m_rcMargin.bottom, nullptr}};
    // The first entry whose name matches takes the value; a non-integer value returns E_INVALIDARG
    // without changing the margin.
    for (const Edge& e : edges)
        if (name.CompareNoCase(e.name) == 0) {
            if (!ParseIntAttr(value, &v))
                return E_INVALIDARG;
            *e.a = v;
            if (e.b)
                *e.b = v;
            return S_OK;
        }
    // autoFit is only stored here.
    if (name.CompareNoCase(L"autoFit") == 0) {
        bool b = true;
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bAutoFit = b;
        return S_OK;
    }
    // Unmatched names go on to the image-list attributes, so src, states, vertical and tile also
    // apply to frames.
    return SSkinImgList::SetAttributeW(name, value, bLoading);
}

// Draws the chosen cell as a nine-patch with m_rcMargin; the filter level is not passed on this
// path.
void SSkinImgFrame::DrawSource(IRenderTarget& rt, const CRect& rc, IBitmap* img, const CRect& src,
                               BYTE alpha) {
    rt.DrawBitmap9Patch(rc, img, src, m_rcMargin, m_bTile ? kExpandTile : kExpandStretch, alpha);
}

// --- colorrect ---

HRESULT SSkinColorRect::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // Index order is the state order; "color" is another name for the normal colour at index 0.
    static const wchar_t* const kNames[] = {L"normal", L"hover", L"pushdown", L"disable"};
    for (int i = 0; i < 4; ++i)
        if (name.CompareNoCase(kNames[i]) == 0 || (i == 0 && name.CompareNoCase(L"color") == 0)) {
            Color c = 0;
            if (!ParseColorAttr(value, &c))
                return E_INVALIDARG;
            m_colors[i] = c;
            return S_OK;
        }
    return ISkinObj::SetAttributeW(name, value, bLoading);
}

// State is clamped to 0..3, and a colour value of 0 counts as unset and falls back to the normal
// colour, e.g. hover never set draws with the normal colour.
Color SSkinColorRect::GetColor(int state) const {
    const int s = std::clamp(state, 0, 3);
    return m_colors[s] ? m_colors[s] : m_colors[0];
}

void SSkinColorRect::Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) {
    Color c = GetColor(state);
    // The colour's own alpha is scaled by both alphas, e.g. 0xFF with draw alpha 128 and m_alpha
    // 255 gives 255*128/255 = 128, then 128*255/255 = 128, which replaces the top byte.
    const uint32_t a = (c >> 24) * alpha / 255 * m_alpha / 255;
    c = (c & 0x00FFFFFF) | (a << 24);
    rt.FillSolidRect(rc, c);
}

// --- scrollbar ---

HRESULT SSkinScrollbar::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // Unlike image frames, the scrollbar margin takes exactly one or four values.
    if (name.CompareNoCase(L"margin") == 0) {
        std::vector<int> parts;
        if (!ParseIntList(value, &parts) || (parts.size() != 1 && parts.size() != 4))
            return E_INVALIDARG;
        m_rcMargin = parts.size() == 1 ? CRect(parts[0], parts[0], parts[0], parts[0])
                                       : CRect(parts[0], parts[1], parts[2], parts[3]);
        return S_OK;
    }
    return SSkinImgList::SetAttributeW(name, value, bLoading);
}

}  // namespace SOUI

namespace SOUI {

// --- gif ---

HRESULT SSkinGif::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // Only src is handled here; every other name goes to the SSkinAni attributes.
    if (name.CompareNoCase(L"src") != 0)
        return SSkinAni::SetAttributeW(name, value, bLoading);
    SApplication* app = SApplication::getSingletonPtr();
    // All frames are decoded at once; if there is no application or no frame, E_FAIL leaves the
    // current frames untouched.
    std::vector<SImgFrame> frames = app ? app->LoadImageFrames(value) : std::vector<SImgFrame>();
    if (frames.empty())
        return E_FAIL;
    m_frames = std::move(frames);
    // The first frame's bitmap is also stored as m_pImg.
    m_pImg = SAutoRefPtr<IBitmap>(m_frames.front().bitmap.get());
    return S_OK;
}

void SSkinGif::Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) {
    if (m_frames.empty())
        return;
    const int n = static_cast<int>(m_frames.size());
    // The state wraps around the frame count, negatives included, e.g. with 5 frames state 7 picks
    // frame 2 and state -1 picks frame 4.
    IBitmap* bmp = m_frames[static_cast<size_t>(((state % n) + n) % n)].bitmap.get();
    const BYTE a = static_cast<BYTE>(alpha * m_alpha / 255);
    // The whole frame is always stretched; the tile setting is not used for animated frames.
    rt.DrawBitmapEx(rc, bmp, CRect(0, 0, bmp->Width(), bmp->Height()), kExpandStretch,
                    m_filterLevel, a);
}

// Size is taken from the first frame only.
CSize SSkinGif::GetSkinSize() const {
    if (m_frames.empty())
        return CSize();
    return CSize(m_frames.front().bitmap->Width(), m_frames.front().bitmap->Height());
}

// Reports at least 1 state even with no frames.
int SSkinGif::GetStates() const {
    return m_frames.empty() ? 1 : static_cast<int>(m_frames.size());
}

// Out-of-range frames get 100 ms, and stored delays of 10 ms or less are also replaced by 100,
// e.g. 0 gives 100 while 20 stays 20.
int SSkinGif::GetFrameDelay(int frame) const {
    constexpr int kDefaultDelayMs = 100;
    if (frame < 0 || frame >= static_cast<int>(m_frames.size()))
        return kDefaultDelayMs;
    const int delay = m_frames[static_cast<size_t>(frame)].delayMs;
    return delay <= 10 ? kDefaultDelayMs : delay;
}

}  // namespace SOUI
