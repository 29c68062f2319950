// SWindow: construction, the tree, building it from a layout, and lookup.

#include "kit/swindow.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace {

// The text is dropped when no SApplication singleton exists, so loading and lookup can log without
// checking for an application.
void LogKit(const std::wstring& text) {
    if (SApplication* app = SApplication::getSingletonPtr())
        app->GetLog().WriteText(text);
}

}  // namespace

// All entries of m_fonts start as one font: the UI definition's default when an application
// exists, otherwise a default description with a fixed face. The per-state fonts differ only once
// "fontHover", "fontPush" or "fontDisable" are set.
SWindow::SWindow() {
    SApplication* app = SApplication::getSingletonPtr();
    SFontDesc def;
    if (app)
        def = app->GetUiDef().GetDefFont();
    else
        def.face = L"微软雅黑";
    for (auto& f : m_fonts)
        f = def;
}

SWindow::~SWindow() = default;

ULONG_PTR SWindow::SetUserData(ULONG_PTR data) {
    const ULONG_PTR old = m_uData;
    m_uData = data;
    return old;
}

// Walks m_pParent up to the root and returns the root only when it is an SHostWnd. A window in a
// detached subtree gets null, so focus, capture, removal notices and invalidation through it reach
// no host.
SHostWnd* SWindow::GetHostWnd() const {
    const SWindow* w = this;
    while (w->m_pParent)
        w = w->m_pParent;
    return dynamic_cast<SHostWnd*>(const_cast<SWindow*>(w));
}

// Any index out of range, negatives included, gives null.
SWindow* SWindow::GetChild(int index) const {
    if (index < 0 || index >= GetChildrenCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

// Takes ownership and sets the parent before storing the child. A negative or out-of-range index
// appends: with 3 children, index 5 makes the new window the fourth.
SWindow* SWindow::InsertChild(std::unique_ptr<SWindow> child, int index) {
    SWindow* raw = child.get();
    raw->m_pParent = this;
    if (index < 0 || index >= GetChildrenCount())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

// Ownership goes back to the caller, or null comes back when child is not a direct child. The host
// is told before the erase, while this window still reaches it.
std::unique_ptr<SWindow> SWindow::RemoveChild(SWindow* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() != child)
            continue;
        if (SHostWnd* host = GetHostWnd())
            host->OnWindowRemoved(child);
        std::unique_ptr<SWindow> out = std::move(*it);
        m_children.erase(it);
        out->m_pParent = nullptr;
        return out;
    }
    return nullptr;
}

// m_bLoading keeps state changes from firing events or invalidating while attributes apply.
// "class" goes first, so the node's own attributes override the values the style sets. After the
// attributes come the name-to-id mapping, the inner text, the children and OnInitFinished, in that
// order.
BOOL SWindow::InitFromXml(pugi::xml_node xmlNode) {
    if (!xmlNode)
        return FALSE;
    m_bLoading = true;
    SApplication* const app = SApplication::getSingletonPtr();
    // The previous skin user is kept so that it can be restored once this window's attributes are
    // read.
    const SWindow* const skinUser = app ? app->GetUiDef().SetSkinUser(this) : nullptr;
    if (pugi::xml_attribute cls = xmlNode.attribute("class"))
        SetAttribute(L"class", Wide(cls.value()), TRUE);
    for (pugi::xml_attribute a : xmlNode.attributes()) {
        if (std::string(a.name()) == "class")
            continue;
        const SStringW name = Wide(a.name());
        // A rejected attribute is logged and the rest still apply; the load itself does not fail.
        if (FAILED(SetAttribute(name, Wide(a.value()), TRUE)))
            LogKit(plat::FormatW(L"attribute %s=\"%s\" not taken by %s", name.c_str(),
                                 Wide(a.value()).c_str(), GetObjectClass()));
    }
    m_bLoading = false;
    if (app)
        app->GetUiDef().SetSkinUser(skinUser);
    // An explicit id wins. The application maps the name to an id only when the id is still 0 and
    // a name was given.
    if (m_nID == 0 && !m_strName.IsEmpty() && app)
        m_nID = app->Name2ID(m_strName);
    // Element text is used only without a "text" attribute; text that is only whitespace is
    // ignored after the trim.
    if (!xmlNode.attribute("text")) {
        SStringW inner = Wide(xmlNode.text().get());
        inner.Trim();
        if (!inner.IsEmpty())
            m_strText = ResolveStringAttr(inner);
    }
    CreateChildren(xmlNode);
    OnInitFinished(xmlNode);
    return TRUE;
}

// Without an application, nothing is created and FALSE comes back. An "include" builds the
// children of the included document's root into this window, not the root itself. Unknown tags are
// logged and skipped.
BOOL SWindow::CreateChildren(pugi::xml_node xmlNode) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return FALSE;
    for (pugi::xml_node child : xmlNode.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A subclass can claim an element here; a claimed element is neither created nor looked up
        // by tag.
        if (OnCreateChildElement(child))
            continue;
        const SStringW tag = Wide(child.name());
        if (tag == L"include") {
            pugi::xml_document doc;
            const SStringW src = Wide(child.attribute("src").value());
            if (app->LoadXmlDocment(doc, src))
                CreateChildren(doc.document_element());
            else
                LogKit(plat::FormatW(L"include %s not found", src.c_str()));
            continue;
        }
        std::unique_ptr<SWindow> wnd = app->CreateWindowByName(tag);
        if (!wnd) {
            LogKit(plat::FormatW(L"unknown window class %s", tag.c_str()));
            continue;
        }
        // The child is inserted before its attributes apply, so GetHostWnd already reaches the
        // host when a "class" attribute searches the host's local styles.
        SWindow* raw = InsertChild(std::move(wnd));
        raw->InitFromXml(child);
    }
    return TRUE;
}

bool SWindow::OnCreateChildElement(pugi::xml_node) {
    return false;
}

void SWindow::OnInitFinished(pugi::xml_node) {}

// --- lookup ---

SWindow* SWindow::FindInTree(const SStringW* name, int id, int depth) const {
    // Depth 0 finds nothing, depth 1 searches only direct children, and a negative depth has no
    // limit. Every child at a level is compared before any is descended into, and children that
    // are search boundaries are not entered. With a name given, matching is by name; otherwise it
    // is by id.
    if (depth == 0)
        return nullptr;
    for (const auto& child : m_children) {
        if (name ? child->m_strName == *name : child->m_nID == id)
            return child.get();
    }
    if (depth == 1)
        return nullptr;
    for (const auto& child : m_children) {
        if (child->IsSearchBoundary())
            continue;
        if (SWindow* found = child->FindInTree(name, id, depth < 0 ? depth : depth - 1))
            return found;
    }
    return nullptr;
}

// An empty name gives null without writing to the log.
SWindow* SWindow::FindChildByName(const SStringW& name, int depth) const {
    if (name.IsEmpty())
        return nullptr;
    SWindow* found = FindInTree(&name, 0, depth);
    if (!found)
        LogKit(plat::FormatW(L"FindChildByName: %s not found", name.c_str()));
    return found;
}

// Any id is searched for, 0 included; a miss is logged.
SWindow* SWindow::FindChildByID(int id, int depth) const {
    SWindow* found = FindInTree(nullptr, id, depth);
    if (!found)
        LogKit(plat::FormatW(L"FindChildByID: %d not found", id));
    return found;
}

}  // namespace SOUI
