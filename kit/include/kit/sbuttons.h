// Clickable controls: buttons, tool buttons, check boxes, radios and links.
#pragma once

#include "kit/swindow.h"

namespace SOUI {

// A push button: the skin shows state 3 disabled, 2 pushed or checked, 1
// hovered, else 0, with the text centred over it.
class SButton : public SWindow {
    SOUI_CLASS_NAME(SButton, SWindow, L"button")
public:
    SButton();
    // "animate", "drawFocusRect".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool m_bAnimate = false;
    bool m_bDrawFocusRect = true;
};

class SImageButton : public SButton {
    SOUI_CLASS_NAME(SImageButton, SButton, L"imgbtn")
};

// A button with an icon skin ("icon") and its text.
class SToolbox : public SButton {
    SOUI_CLASS_NAME(SToolbox, SButton, L"toolbox")
public:
    void OnPaint(IRenderTarget* rt) override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

private:
    ISkinObj* m_pIcon = nullptr;
};

// A check box: a click toggles the check (state bit 4, event 8106), then fires
// the command. "checked" sets it from the layout.
class SCheckBox : public SWindow {
    SOUI_CLASS_NAME(SCheckBox, SWindow, L"check")
public:
    SCheckBox();
    void OnClick() override;
    void OnPaint(IRenderTarget* rt) override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool FiresCommandOnClick() const override { return true; }
};

class SCheckBox2 : public SCheckBox {
    SOUI_CLASS_NAME(SCheckBox2, SCheckBox, L"checkbox2")
};

// A radio: the radios of one parent form a group; checking one (by a click or
// by code) unchecks the others. A click checks, then fires the command.
class SRadioBox : public SWindow {
    SOUI_CLASS_NAME(SRadioBox, SWindow, L"radio")
public:
    SRadioBox();
    void SetCheck(BOOL checked) override;
    void OnClick() override;
    void OnPaint(IRenderTarget* rt) override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool FiresCommandOnClick() const override { return true; }
};

class SRadioBox2 : public SRadioBox {
    SOUI_CLASS_NAME(SRadioBox2, SRadioBox, L"radio2")
};

// A link: a click fires the command and opens "href" through the
// application's URL opener (web addresses only).
class SLink : public SWindow {
    SOUI_CLASS_NAME(SLink, SWindow, L"link")
public:
    void OnClick() override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    bool GetAttribute(const SStringW& name, SStringW* value) const override;
    const SStringW& GetHref() const { return m_strHref; }

private:
    SStringW m_strHref;
};

}  // namespace SOUI
