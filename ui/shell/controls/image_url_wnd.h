// SImageUrlWnd (tag "imgurlwnd"): an image window under a class name of its own.
#pragma once

#include "kit/sstatics.h"

class SImageUrlWnd : public SOUI::SImageWnd {
    SOUI_CLASS_NAME(SImageUrlWnd, SOUI::SImageWnd, L"imgurlwnd")
};
