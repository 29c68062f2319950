// Display controls: caption, text, image, GIF player, progress bar.
#pragma once

#include "kit/sskin.h"
#include "kit/swindow.h"

namespace SOUI {

// A drag area: pressing it (not a child) and moving drags the host window.
class SCaption : public SWindow {
    SOUI_CLASS_NAME(SCaption, SWindow, L"caption")
public:
    void OnLButtonDown(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;

private:
    bool m_bDragging = false;
    CPoint m_ptDragStart;  // screen
    CPoint m_ptHostStart;
};

// Static text; transparent to the mouse unless "msgTransparent" is 0. A line longer than
// the text's box ends in "..." (DT_END_ELLIPSIS; a "textMode" without it cuts it off).
class SStatic : public SWindow {
    SOUI_CLASS_NAME(SStatic, SWindow, L"text")
public:
    SStatic();
};

// A picture: a skin state ("skin", "iconIndex") or a bitmap set by code.
class SImageWnd : public SWindow {
    SOUI_CLASS_NAME(SImageWnd, SWindow, L"img")
public:
    SImageWnd();
    // Shows the bitmap (stretched over the window) instead of the skin.
    BOOL SetImage(IBitmap* bmp, FilterLevel filter = kFilterNone);
    IBitmap* GetImage() const { return m_pImg.get(); }
    BOOL SetSkin(ISkinObj* skin, int iconIndex = 0);
    ISkinObj* GetImageSkin() const { return m_pSkin; }
    int GetIconIndex() const { return m_iIcon; }
    CSize GetDesiredSize() override;
    void OnPaint(IRenderTarget* rt) override;
    // "skin", "iconIndex", "tile", "filterLevel".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    ISkinObj* m_pSkin = nullptr;
    int m_iIcon = 0;
    int m_bTile = 0;
    SAutoRefPtr<IBitmap> m_pImg;
    FilterLevel m_filterLevel = kFilterNone;
};

// Plays a GIF skin ("skin"): every frame for its delay, in a loop, on the
// host's animation ticks and the kit's clock (so a fake clock steps it). It
// runs while it is shown; hidden, it stops and starts again when painted.
class SGifPlayer : public SWindow, public ITimelineHandler {
    SOUI_CLASS_NAME(SGifPlayer, SWindow, L"gifplayer")
public:
    ~SGifPlayer() override;
    int GetCurFrame() const { return m_iFrame; }
    void OnPaint(IRenderTarget* rt) override;
    void OnNextFrame() override;

private:
    SSkinGif* GifSkin() const;
    void Stop();

    int m_iFrame = 0;
    uint64_t m_nextDue = 0;  // when the next frame shows (clock ms; 0: not running)
    HWND m_hostHwnd = 0;     // the host ticking this player (0: none)
};

class SProgress : public SWindow {
    SOUI_CLASS_NAME(SProgress, SWindow, L"progress")
public:
    int GetValue() const { return m_nValue; }
    // Clamped to the range.
    BOOL SetValue(int value);
    void GetRange(int* min, int* max) const;
    void SetRange(int min, int max);
    void OnPaint(IRenderTarget* rt) override;
    // "min", "max", "value", "bkgndSkin", "posSkin", "vertical".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    bool GetAttribute(const SStringW& name, SStringW* value) const override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    bool m_bVertical = false;
    ISkinObj* m_pSkinBkgnd = nullptr;
    ISkinObj* m_pSkinPos = nullptr;
};

}  // namespace SOUI
