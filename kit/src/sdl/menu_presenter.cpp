/*
 * Shows a menu the kit asks for as a pop-up host window built from generated layout XML. It runs a
 * nested message loop until an item is clicked or the menu is cancelled, then returns the chosen
 * id. SMenuPresenter registers as the application's fallback menu hook through a shared Link, so
 * the hook the application keeps can outlive the presenter and then answers 0. While its loop
 * runs, Present points m_open at the popup on its own stack and clears it before the popup is
 * destroyed; Dismiss and the destructor reach the open popup only through m_open.
 */
#include "sdl/menu_presenter.h"

#include <SDL.h>

#include <algorithm>

#include "kit/shost_wnd.h"
#include "kit/sskin.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {
namespace raster {

namespace {

// Row heights are in pixels. The popup's height is 2 plus the sum of its rows, and its width is
// the widest item text plus 44, never under kMinWidth.
constexpr int kItemHeight = 24;
constexpr int kSeparatorHeight = 7;
constexpr int kMinWidth = 120;

}  // namespace

// The pop-up window of one menu.
class SMenuPopup : public SHostWnd {
public:
    // Copies the items; the popup builds its layout from them when it is created.
    explicit SMenuPopup(const std::vector<SMenuItemInfo>& items) : m_items(items) {}

    bool IsDone() const { return m_done; }
    UINT Chosen() const { return m_chosen; }
    // Ends the loop without setting m_chosen, so a cancelled menu answers 0.
    void Cancel() { m_done = true; }

protected:
    // Sizes the popup by measuring each item's text in the default font on a 1x1 render target,
    // then builds its window tree from XML. The root's colour shows as a 1-pixel border around the
    // inset panel. E.g. item, separator, item gives a height of 2 + 24 + 7 + 24 = 57.
    bool BuildFromLayout() override {
        SApplication* app = SApplication::getSingletonPtr();
        if (!app)
            return false;
        std::unique_ptr<IRenderTarget> measure = app->CreateRenderTarget(CSize(1, 1));
        measure->SelectFont(app->GetUiDef().GetDefFont());
        int width = kMinWidth;
        int height = 2;
        for (const SMenuItemInfo& item : m_items) {
            height += item.separator ? kSeparatorHeight : kItemHeight;
            if (!item.separator)
                width = std::max<int>(width, measure->MeasureText(item.text).cx + 44);
        }
        m_szLayout = CSize(width, height);

        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        root.append_attribute("colorBkgnd") = "#B4B4B4";
        pugi::xml_node panel = root.append_child("window");
        panel.append_attribute("pos") = "1,1,-1,-1";
        panel.append_attribute("colorBkgnd") = "#FFFFFF";
        // Rows stack at the running y, each as wide as the panel (width - 2); e.g. a separator
        // after two items sits at y 48 with height 7.
        int y = 0;
        for (const SMenuItemInfo& item : m_items) {
            pugi::xml_node node = panel.append_child("window");
            const int h = item.separator ? kSeparatorHeight : kItemHeight;
            node.append_attribute("pos") = ("0," + std::to_string(y)).c_str();
            node.append_attribute("size") =
                (std::to_string(width - 2) + "," + std::to_string(h)).c_str();
            if (item.separator) {
                pugi::xml_node line = node.append_child("window");
                line.append_attribute("pos") = "8,3,-8,4";
                line.append_attribute("colorBkgnd") = "#E0E0E0";
            } else {
                // Only items carry an id. The hover-skin loop below and _HandleEvent act only on
                // children whose id is non-zero.
                node.append_attribute("name") = "menuitem";
                node.append_attribute("id") = std::to_string(item.id).c_str();
                node.append_attribute("margin-x") = "14";
                node.append_attribute("colorText") = "#222222";
                node.text().set(Utf8(item.text).c_str());
            }
            y += h;
        }
        m_bBuilding = true;
        InitFromXml(root);
        m_bBuilding = false;

        // Items light up under the mouse.
        m_hover = app->CreateSkinByName(L"colorrect");
        // If the skin cannot be made, the menu still works, only without highlighting. m_hover
        // owns the skin for as long as the popup's items point to it.
        if (m_hover) {
            m_hover->SetAttribute(L"hover", L"#DCE8F8", TRUE);
            m_hover->SetAttribute(L"pushdown", L"#C8DCF4", TRUE);
            // GetChild(0) is the panel, and its children are the rows in item order.
            SWindow* items = GetChild(0);
            for (int i = 0; items && i < items->GetChildrenCount(); ++i)
                if (items->GetChild(i)->GetID() != 0)
                    items->GetChild(i)->SetSkin(m_hover.get());
        }
        return true;
    }

    // A command from any child with a non-zero id records that id and ends the loop; anything else
    // is left unhandled.
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt && evt->GetID() == EVT_CMD && evt->idFrom != 0) {
            m_chosen = static_cast<UINT>(evt->idFrom);
            m_done = true;
            return TRUE;
        }
        return FALSE;
    }

    // Escape closes the menu with nothing chosen, so m_chosen stays 0.
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) override {
        if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
            m_done = true;
            return TRUE;
        }
        return FALSE;
    }

private:
    std::vector<SMenuItemInfo> m_items;
    std::unique_ptr<ISkinObj> m_hover;
    bool m_done = false;
    UINT m_chosen = 0;
};

// Registers the hook at once, so the first menu the kit opens is shown here.
SMenuPresenter::SMenuPresenter(SApplication& app)
    : m_app(app), m_link(std::make_shared<Link>(Link{this})) {
    Install();
}

SMenuPresenter::~SMenuPresenter() {
    // The hook stays with the application; once this is gone it dismisses.
    m_link->presenter = nullptr;
    if (m_open)
        m_open->Cancel();
}

void SMenuPresenter::Install() {
    // The lambda holds the shared Link, not this. The application can therefore still call it
    // after the presenter is gone, and it then answers 0, the same as a dismissed menu.
    const std::shared_ptr<Link> link = m_link;
    m_app.AddFallbackModalHook(SModalInfo::kMenu, [link](const SModalInfo& info) -> INT_PTR {
        return link->presenter ? link->presenter->Present(info) : 0;
    });
}

HWND SMenuPresenter::OpenMenu() const {
    return m_open ? m_open->GetHostHwnd() : 0;
}

void SMenuPresenter::Dismiss() {
    if (m_open)
        m_open->Cancel();
}

INT_PTR SMenuPresenter::Present(const SModalInfo& info) {
    // Install runs again before anything else, so a further menu, including one opened from this
    // one, also reaches this presenter.
    Install();  // for the next menu, also one opened from this one
    // A missing or empty menu, or a menu already open, answers 0 without showing anything.
    if (!info.menu || info.menu->empty() || m_open)
        return 0;
    // The active window is remembered so it can get the focus back once the popup is gone.
    const HWND previous = m_app.GetActiveWindow();
    SMenuPopup popup(*info.menu);
    if (!popup.Create(0, 0, 0))
        return 0;
    // At the pointer, kept inside the work area of the screen it is on.
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const CRect area = m_app.GetWorkAreaAt(CPoint(x, y));
    const CSize size = popup.GetWindowRect().Size();
    // Clamps into the work area, with left and top winning when the popup is larger than the area.
    // E.g. a 200-wide popup at x 1900, in an area ending at 1920, moves to 1720.
    x = std::max<int>(area.left, std::min<int>(x, area.right - size.cx));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - size.cy));
    popup.SetWindowPos(HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
    popup.ShowWindow(SW_SHOW);
    m_open = &popup;
    // The nested loop runs until an item is chosen, the menu is cancelled or the popup's window is
    // gone. The callback handed to the loop cancels the popup.
    m_app.GetMsgLoop().RunUntil([&popup] { return popup.IsDone() || !popup.IsWindow(); },
                                SMessageLoop::LoopKind::kMenu, nullptr,
                                [&popup] { popup.Cancel(); }, nullptr);
    // m_open is cleared before the popup is destroyed, because the popup lives on this stack frame
    // and Dismiss must not reach it after return.
    m_open = nullptr;
    const UINT chosen = popup.Chosen();
    popup.DestroyWindow();
    // Activation goes back only if the earlier window still belongs to one of the application's
    // hosts.
    if (previous && m_app.GetHost(previous))
        m_app.SetActiveWindow(previous);
    return static_cast<INT_PTR>(chosen);
}

}  // namespace raster
}  // namespace SOUI
