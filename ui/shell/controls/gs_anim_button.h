// GSAnimButton (tag "gsanibtn"): a button whose skin steps forward frame by
// frame while the mouse enters and back when it leaves (one step every third
// animation tick of the host), e.g. the close button on "skin_close".
//
// With "animate" 0 it draws the skin as a plain button does (3 disabled, 2
// pushed or checked, 1 hovered, else 0). Animated (the default): the current
// frame while hovered or stepping; else the last frame when disabled, pushed
// or checked; else frame 0. No focus rectangle.
#pragma once

#include "kit/sbuttons.h"

class GSAnimButton : public SOUI::SButton, public SOUI::ITimelineHandler {
    SOUI_CLASS_NAME(GSAnimButton, SOUI::SButton, L"gsanibtn")
public:
    GSAnimButton();
    ~GSAnimButton() override;

    void OnPaint(SOUI::IRenderTarget* rt) override;
    void OnNextFrame() override;

    int GetFrame() const { return m_nFrame; }
    // +1 stepping forward, -1 stepping back, 0 idle.
    int GetDirection() const { return m_nDirection; }

protected:
    void OnStateChanged(DWORD oldState, DWORD newState) override;

private:
    void StartAnimation(int direction);
    void StopAnimation();

    int m_nFrame = 0;
    int m_nDirection = 0;
    int m_nTickCount = 0;
};
