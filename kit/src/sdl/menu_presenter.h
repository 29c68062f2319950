// Pop-up menus on screen: the kit's menu loop asks its menu hook for the
// choice; this presenter is the fallback hook, so answers a test queued come
// first. It shows the items in a borderless window at the mouse pointer and
// answers with the clicked item's id, or 0 when the menu is dismissed
// (Escape, a press in another window, the pop-up losing the focus it had to
// anything but a window of the program shown without activation).
#pragma once

#include <memory>

#include "kit/sapplication.h"
#include "kit/smenu.h"

namespace SOUI {
namespace raster {

class SMenuPopup;

class SMenuPresenter {
public:
    explicit SMenuPresenter(SApplication& app);
    ~SMenuPresenter();
    SMenuPresenter(const SMenuPresenter&) = delete;
    SMenuPresenter& operator=(const SMenuPresenter&) = delete;

    // The pop-up being shown (0: none).
    HWND OpenMenu() const;
    void Dismiss();

private:
    struct Link {
        SMenuPresenter* presenter;
    };
    void Install();
    INT_PTR Present(const SModalInfo& info);

    SApplication& m_app;
    std::shared_ptr<Link> m_link;
    SMenuPopup* m_open = nullptr;
};

}  // namespace raster
}  // namespace SOUI
