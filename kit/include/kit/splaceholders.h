// Classes that the program registers but no layout uses: they add only their
// tag to their base class.
#pragma once

#include "kit/sedit.h"
#include "kit/sstatics.h"

namespace SOUI {

class SRadioGroup : public SWindow {
    SOUI_CLASS_NAME(SRadioGroup, SWindow, L"radiogroup")
};
class SImgCanvas : public SImageWnd {
    SOUI_CLASS_NAME(SImgCanvas, SImageWnd, L"imgcanvas")
};
class SToggle : public SWindow {
    SOUI_CLASS_NAME(SToggle, SWindow, L"toggle")
};
class SToggleEx : public SToggle {
    SOUI_CLASS_NAME(SToggleEx, SToggle, L"toogleex")
};
class SMutexToggle : public SWindow {
    SOUI_CLASS_NAME(SMutexToggle, SWindow, L"mutextoggle")
};
class SStars : public SWindow {
    SOUI_CLASS_NAME(SStars, SWindow, L"stars")
};
class SWndCanvas : public SWindow {
    SOUI_CLASS_NAME(SWndCanvas, SWindow, L"wndcanvas")
};
class SScrollText : public SStatic {
    SOUI_CLASS_NAME(SScrollText, SStatic, L"scrolltext")
};
class SActiveX : public SWindow {
    SOUI_CLASS_NAME(SActiveX, SWindow, L"activex")
};
class SIECtrl : public SActiveX {
    SOUI_CLASS_NAME(SIECtrl, SActiveX, L"iectrl")
};

}  // namespace SOUI
