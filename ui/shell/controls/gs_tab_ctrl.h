// GSTabCtrl (tag "gstabctrl"): the kit's tab control that reports the header
// under the mouse (EventTabItemHover / EventTabItemLeave), fades the
// "anihover" skin in over the hovered header and out of the others (one frame
// every fifth animation tick), and draws the header titles only with
// "tab_show_name" non-zero.
#pragma once

#include <vector>

#include "kit/stab_ctrl.h"

class GSTabCtrl : public SOUI::STabCtrl, public SOUI::ITimelineHandler {
    SOUI_CLASS_NAME(GSTabCtrl, SOUI::STabCtrl, L"gstabctrl")
public:
    ~GSTabCtrl() override;

    void OnMouseMove(SOUI::CPoint pt) override;
    void OnMouseLeave() override;
    void OnNextFrame() override;
    HRESULT SetAttributeW(const SOUI::SStringW& name, const SOUI::SStringW& value,
                          BOOL bLoading) override;

    int GetHoverItem() const { return m_nHoverTabItem; }
    // The hover skin's frame of each header (empty before the first tick).
    const std::vector<int>& GetItemFrames() const { return m_itemFrames; }

protected:
    void DrawItem(SOUI::IRenderTarget* rt, const SOUI::CRect& rc, int index, DWORD state) override;

private:
    void TrackHover(SOUI::CPoint pt);

    static constexpr int kTicksPerStep = 5;

    SOUI::ISkinObj* m_pSkinHover = nullptr;
    std::vector<int> m_itemFrames;
    int m_nTickCount = 0;
    int m_nShowName = 0;
};
