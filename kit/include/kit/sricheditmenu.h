// The template of the edits' right-click menu, set up by the program from its
// "editmenu" element:
//   SRicheditMenuDef::getSingleton().SetMenuTemplate(doc.child("editmenu"));
// Item ids: 1 cut, 2 copy, 3 paste, 4 delete, 5 select all. Without a template
// a right click on an edit shows nothing. Owned by the application.
#pragma once

#include <pugixml.hpp>

namespace SOUI {

class SRicheditMenuDef {
public:
    enum : unsigned { kCut = 1, kCopy = 2, kPaste = 3, kDelete = 4, kSelectAll = 5 };

    // The application's template (the application must exist).
    static SRicheditMenuDef& getSingleton();

    // Empties the template, then copies the element in (a null element: empty).
    void SetMenuTemplate(pugi::xml_node menu);
    // The template's element; null when there is none.
    pugi::xml_node GetMenuTemplate() const { return m_doc.document_element(); }

private:
    pugi::xml_document m_doc;
};

}  // namespace SOUI
