/*
 * Loads a popup menu description from XML, either by resource key through the application or from
 * a given node, into a flat list of SMenuItemInfo entries. It then shows that list modally through
 * the application's message loop and modal hook. LoadMenu must run before TrackPopupMenu, because
 * the list it fills is what the modal hook receives. The chosen command is returned directly or
 * posted to the owner as WM_COMMAND.
 */
#include "kit/smenu.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/smessage_loop.h"
#include "kit/win_api.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace {

// Reads only the direct element children of node, so nested elements are not descended into.
// "sep"/"separator" entries become separators, "item"/"menuItem" entries become items, and every
// other tag is ignored. An id or icon that does not parse keeps its default value. The text
// attribute wins over the element's inner text, and the text is trimmed before string resolution.
void ReadItems(pugi::xml_node node, std::vector<SMenuItemInfo>* items) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string tag = child.name();
        if (tag == "sep" || tag == "separator") {
            SMenuItemInfo sep;
            sep.separator = true;
            items->push_back(sep);
            continue;
        }
        if (tag != "item" && tag != "menuItem")
            continue;
        SMenuItemInfo item;
        int n = 0;
        if (ParseIntAttr(Wide(child.attribute("id").value()), &n))
            item.id = static_cast<UINT>(n);
        if (ParseIntAttr(Wide(child.attribute("icon").value()), &n))
            item.icon = n;
        SStringW text = child.attribute("text") ? Wide(child.attribute("text").value())
                                                : Wide(child.text().get());
        text.Trim();
        item.text = ResolveStringAttr(text);
        items->push_back(item);
    }
}

}  // namespace

BOOL SMenu::LoadMenu(const SStringW& key) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return FALSE;
    // A key without a "type:name" form gets the default type prefixed, so "main" becomes
    // DefaultType() + ":main".
    SStringW full = key;
    SStringW type, name;
    if (!SplitResKey(key, &type, &name))
        full = SStringW(DefaultType()) + L":" + key;
    pugi::xml_document doc;
    if (!app->LoadXmlDocment(doc, full))
        return FALSE;
    // The old items are cleared only after the document loads, so a failed load leaves the
    // previous menu intact.
    m_items.clear();
    ReadItems(doc.document_element(), &m_items);
    return TRUE;
}

BOOL SMenu::LoadMenu(pugi::xml_node menu) {
    if (!menu)
        return FALSE;
    m_items.clear();
    ReadItems(menu, &m_items);
    return TRUE;
}

UINT SMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !app->IsUiThread())
        return 0;
    // The nested loop runs until done is set, either by the modal hook producing a result or by
    // the last callback.
    m_ptLast = CPoint(x, y);
    bool done = false;
    UINT chosen = 0;
    int quitCode = 0;
    app->GetMsgLoop().RunUntil([&done] { return done; }, SMessageLoop::LoopKind::kMenu,
                               [&] {
                                   SModalInfo info;
                                   info.kind = SModalInfo::kMenu;
                                   info.menu = &m_items;
                                   INT_PTR result = 0;
                                   // The hook sees the item list by pointer, so m_items must stay
                                   // unchanged while the loop runs.
                                   if (app->RunModalHook(info, &result)) {
                                       chosen = static_cast<UINT>(result);
                                       done = true;
                                   }
                               },
                               [&done] { done = true; }, &quitCode);
    // A result of 0 means nothing was chosen; the same 0 is returned whichever flags were passed.
    if (chosen == 0)
        return 0;
    if (flags & TPM_RETURNCMD)
        return chosen;
    // Without TPM_RETURNCMD the id goes to the owner as WM_COMMAND with the id in the low word and
    // zero as the notification code, and the call returns TRUE.
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

UINT SMenuEx::TrackPopupMenu(UINT flags, int x, int y, HWND owner, int) {
    return SMenu::TrackPopupMenu(flags, x, y, owner);
}

}  // namespace SOUI
