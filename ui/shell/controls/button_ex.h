// SButtonEx (tag "buttonex"): an image button that draws an icon skin and its
// text at offsets from the layout, over an optional background skin.
//
// Attributes: "iconSkin", "icon-x", "icon-y", "text-x" (0: the text is left to
// the plain button), "text-y", "hovershow" (the button shows itself on mouse
// enter and hides on leave), "hasskin" (default 1: the background skin is
// drawn under the icon), "2states" (the plain button, then the background skin
// as normal or hovered).
#pragma once

#include "kit/sbuttons.h"

class SButtonEx : public SOUI::SImageButton {
    SOUI_CLASS_NAME(SButtonEx, SOUI::SImageButton, L"buttonex")
public:
    void OnPaint(SOUI::IRenderTarget* rt) override;
    void OnMouseHover() override;
    void OnMouseLeave() override;
    HRESULT SetAttributeW(const SOUI::SStringW& name, const SOUI::SStringW& value,
                          BOOL bLoading) override;

private:
    bool IsPushedOrChecked() const;

    SOUI::ISkinObj* m_pIconSkin = nullptr;
    int m_nIconX = 0;
    int m_nIconY = 0;
    int m_nTextX = 0;
    int m_nTextY = 0;
    int m_nHoverShow = 0;
    int m_nHasSkin = 1;
    int m_nTwoStates = 0;
};
