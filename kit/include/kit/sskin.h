// Skins: named drawing objects with N states (kind 2 of the class factory).
//
// imglist    one image holding the states side by side ("vertical" stacks them)
// imgframe   an imglist drawn as a nine-patch with margins
// colorrect  one colour per state
// gif        a GIF image (its first frame)
// scrollbar  an imglist of a scroll bar's parts; vscrollbar its vertical form
//
// A state index beyond the last state draws the last state.
#pragma once

#include "kit/render.h"
#include "kit/simg_decoder.h"
#include "kit/sobject.h"

namespace SOUI {

class ISkinObj : public SObject {
public:
    static const wchar_t* GetClassName() { return L"skin"; }
    static int GetClassType() { return kObjectSkin; }
    const wchar_t* GetObjectClass() const override { return GetClassName(); }
    BOOL IsClass(const wchar_t* name) const override;
    int GetObjectType() const override { return kObjectSkin; }

    // Draws state `state` into rc with the pixel operations of rt.
    virtual void Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) = 0;
    // Size of one state.
    virtual CSize GetSkinSize() const { return CSize(); }
    virtual int GetStates() const { return 1; }
    virtual BYTE GetAlpha() const { return m_alpha; }

    const SStringW& GetSkinName() const { return m_name; }
    LPCWSTR GetName() const override { return m_name.c_str(); }

    // "name", "alpha"; "scale" is accepted and ignored.
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    SStringW m_name;
    BYTE m_alpha = 0xFF;
};

class SSkinImgList : public ISkinObj {
    SOUI_CLASS_NAME(SSkinImgList, ISkinObj, L"imglist")
public:
    void Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) override;
    CSize GetSkinSize() const override;
    int GetStates() const override { return m_nStates; }

    // "src" (an image key), "states", "vertical", "tile", "filterLevel".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

    IBitmap* GetImage() const { return m_pImg.get(); }
    void SetImage(IBitmap* img) { m_pImg = SAutoRefPtr<IBitmap>(img); }
    // The source rectangle of a state in the image.
    CRect SourceRect(int state) const;

protected:
    // Draws a source rectangle of an image into rc (stretched or tiled).
    virtual void DrawSource(IRenderTarget& rt, const CRect& rc, IBitmap* img, const CRect& src,
                            BYTE alpha);

    SAutoRefPtr<IBitmap> m_pImg;
    int m_nStates = 1;
    bool m_bVertical = false;
    bool m_bTile = false;
    FilterLevel m_filterLevel = kFilterNone;
};

class SSkinImgFrame : public SSkinImgList {
    SOUI_CLASS_NAME(SSkinImgFrame, SSkinImgList, L"imgframe")
public:
    // "margin" (l,t,r,b), "margin-x", "margin-y", "left", "top", "right",
    // "bottom", "autoFit".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    const CRect& GetMargin() const { return m_rcMargin; }

protected:
    void DrawSource(IRenderTarget& rt, const CRect& rc, IBitmap* img, const CRect& src,
                    BYTE alpha) override;

    CRect m_rcMargin;
    bool m_bAutoFit = true;
};

class SSkinColorRect : public ISkinObj {
    SOUI_CLASS_NAME(SSkinColorRect, ISkinObj, L"colorrect")
public:
    void Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) override;
    int GetStates() const override { return 4; }
    // "normal" (also "color"), "hover", "pushdown", "disable".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    Color GetColor(int state) const;

private:
    Color m_colors[4] = {0, 0, 0, 0};
};

// Base of animated skins.
class SSkinAni : public SSkinImgList {
    SOUI_CLASS_NAME(SSkinAni, SSkinImgList, L"skinani")
};

// A GIF's frames: state i draws frame i (modulo the count).
class SSkinGif : public SSkinAni {
    SOUI_CLASS_NAME(SSkinGif, SSkinAni, L"gif")
public:
    // "src": the GIF resource (every frame is loaded).
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    void Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) override;
    CSize GetSkinSize() const override;
    int GetStates() const override;
    // How long frame i shows; a delay the file leaves at 10 ms or less counts
    // as 100 ms, as browsers do.
    int GetFrameDelay(int frame) const;

private:
    std::vector<SImgFrame> m_frames;
};

class SSkinScrollbar : public SSkinImgList {
    SOUI_CLASS_NAME(SSkinScrollbar, SSkinImgList, L"scrollbar")
public:
    SSkinScrollbar() { m_nStates = 3; }
    // "margin" as for imgframe.
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    CRect m_rcMargin;
};

class SSkinVScrollbar : public SSkinScrollbar {
    SOUI_CLASS_NAME(SSkinVScrollbar, SSkinScrollbar, L"vscrollbar")
public:
    SSkinVScrollbar() { m_bVertical = true; }
};

}  // namespace SOUI
