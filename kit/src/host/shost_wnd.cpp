// SHostWnd: the native window's life and the control tree built from the layout.

#include "kit/shost_wnd.h"

#include "host/image_prep.h"
#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "loop/msg_core.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace detail {

// Forwards the message core's messages for this host's handle into SHostWnd::HandleMessage; the
// host owns it, so its address stays fixed while it is registered.
class HostTarget : public IMessageTarget {
public:
    explicit HostTarget(SHostWnd& host) : m_host(host) {}
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        return m_host.HandleMessage(msg, wp, lp);
    }

private:
    SHostWnd& m_host;
};

}  // namespace detail

SHostWnd::SHostWnd(LPCWSTR layoutKey)
    : m_strLayout(layoutKey ? layoutKey : L""),
      m_target(std::make_unique<detail::HostTarget>(*this)) {
    // `m_localStyles` always has a "styles" element, which BuildFromLayout appends classes under
    // and DestroyWindow recreates after its reset.
    m_localStyles.append_child("styles");
    if (SApplication* app = SApplication::getSingletonPtr())
        app->RegisterHost(this);
}

SHostWnd::~SHostWnd() {
    SApplication* app = SApplication::getSingletonPtr();
    if (m_hWnd && app)
        DestroyWindow();
    if (app) {
        // Withdraws background decodes queued under this host as owner before the host is
        // unregistered.
        app->CancelBackground(this);
        app->UnregisterHost(this);
    }
}

HWND SHostWnd::Create(HWND owner, int x, int y, int cx, int cy) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return 0;
    if (m_hWnd)
        return m_hWnd;
    // The handle is the message core's registration of `m_target`. It is set before WM_CREATE
    // because SendMessage does nothing while `m_hWnd` is 0.
    m_hWnd = app->GetMsgLoop().Core()->Register(m_target.get());
    m_hOwner = owner;
    m_rcScreen = CRect(x, y, x, y);
    // A -1 result from WM_CREATE (for instance a layout that failed to build), or a handler that
    // destroyed the window, undoes the creation and returns 0.
    if (SendMessage(WM_CREATE) == static_cast<LRESULT>(-1) || m_hWnd == 0) {
        DestroyWindow();
        return 0;
    }
    // Sizes of 0 or less fall back to the layout size: Create(owner, 10, 20, 0, 0) with a 300×200
    // layout gives `m_rcScreen` (10, 20, 310, 220).
    const int w = cx > 0 ? cx : m_szLayout.cx;
    const int h = cy > 0 ? cy : m_szLayout.cy;
    m_rcScreen = CRect(x, y, x + w, y + h);
    OnRelayout(CRect(0, 0, w, h));
    UpdateChildrenPosition();
    SendMessage(WM_SIZE, 0, MAKELPARAM(w, h));
    NotifyMoved();
    return m_hWnd;
}

bool SHostWnd::BuildFromLayout() {
    SApplication* app = SApplication::getSingletonPtr();
    pugi::xml_document doc;
    if (!app || m_strLayout.IsEmpty() || !app->LoadXmlDocment(doc, m_strLayout)) {
        if (app)
            app->GetLog().Warn(L"layout %s not found", m_strLayout.c_str());
        return false;
    }
    const pugi::xml_node top = doc.document_element();
    // The skins the build finds for windows it shows have their images decoded beside the rest
    // of the set-up.
    std::vector<SUiDef::SkinUse> skins;
    // StopLog's destructor detaches the skin log on every way out of this method, so the UiDef
    // never keeps a pointer to the local `skins`.
    app->GetUiDef().SetSkinLog(&skins);
    struct StopLog {
        SUiDef& uidef;
        ~StopLog() { uidef.SetSkinLog(nullptr); }
    } stopLog{app->GetUiDef()};
    int n = 0;
    CSize sz;
    for (pugi::xml_attribute a : top.attributes()) {
        const std::string key = a.name();
        const SStringW value = Wide(a.value());
        bool b = false;
        if (key == "name") {
            m_strName = value;
        } else if (key == "title") {
            m_strTitle = ResolveStringAttr(value);
        } else if (key == "size") {
            if (ParseSizeAttr(value, &sz))
                m_szLayout = sz;
        } else if (key == "width" && ParseIntAttr(value, &n)) {
            m_szLayout.cx = n;
        } else if (key == "height" && ParseIntAttr(value, &n)) {
            m_szLayout.cy = n;
        } else if ((key == "appwin" || key == "appWnd" || key == "appWin") &&
                   ParseBoolAttr(value, &b)) {
            m_dwExStyle = b ? (m_dwExStyle | WS_EX_APPWINDOW) : (m_dwExStyle & ~WS_EX_APPWINDOW);
        } else if (key == "toolWindow" && ParseBoolAttr(value, &b)) {
            m_dwExStyle = b ? (m_dwExStyle | WS_EX_TOOLWINDOW) : (m_dwExStyle & ~WS_EX_TOOLWINDOW);
        } else if (key == "translucent" && ParseBoolAttr(value, &b)) {
            m_bTranslucent = b;
        } else if (key == "resizable" && ParseBoolAttr(value, &b)) {
            m_bResizable = b;
        } else {
            // A width, height or flag attribute whose value fails to parse also ends up here,
            // since its test includes the parse.
            SetAttribute(Wide(key.c_str()), value, TRUE);  // margin, alpha, icons ...
        }
    }
    for (pugi::xml_node style : top.children("style"))
        for (pugi::xml_node cls : style.children("class"))
            m_localStyles.document_element().append_copy(cls);
    // True only while the children are being created.
    m_bBuilding = true;
    if (pugi::xml_node root = top.child("root")) {
        InitFromXml(root);
    } else {
        CreateChildren(top);
    }
    m_bBuilding = false;
    // Kept in `m_shownImages`, which DestroyWindow clears.
    m_shownImages = detail::ShownSkinImages(skins);
    detail::DecodeInBackground(*app, this, m_shownImages);
    return true;
}

BOOL SHostWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    SApplication* app = SApplication::getSingletonPtr();
    SendMessage(WM_DESTROY);
    if (app) {
        app->CancelBackground(this);
        app->GetMsgLoop().KillAllTimers(m_hWnd);
        app->GetMsgLoop().Core()->Unregister(m_hWnd);
        if (app->GetActiveWindow() == m_hWnd)
            app->SetActiveWindow(0);
    }
    m_timeline.clear();
    m_timelineTimer = 0;
    m_pFocus = m_pCapture = m_pHover = nullptr;
    m_popups.clear();
    m_imeQueue.clear();
    m_shownImages.clear();
    m_bImagesWithdrawn = false;
    // The controls go once no message is being handled: a handler of one of them
    // may be running now.
    while (!m_children.empty()) {
        // Without an application, the removed child is destroyed as soon as `child` leaves scope.
        std::unique_ptr<SWindow> child = RemoveChild(m_children.back().get());
        if (app)
            app->DeferDelete(std::move(child));
    }
    // Everything is reset so the same object can be created again by Create.
    m_hWnd = 0;
    m_bVisible = false;
    m_bIconic = false;
    m_bHostEnabled = true;
    m_dwState = WndState_Normal;
    m_localStyles.reset();
    m_localStyles.append_child("styles");
    return TRUE;
}

bool SHostWnd::OnCreateChildElement(pugi::xml_node child) {
    return std::string(child.name()) == "style";
}

}  // namespace SOUI
