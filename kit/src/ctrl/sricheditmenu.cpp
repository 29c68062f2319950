/*
 * Gives access to the application's rich-edit menu definition and holds a private copy of its menu
 * template.
 */
#include "kit/sricheditmenu.h"

#include "kit/sapplication.h"

namespace SOUI {

SRicheditMenuDef& SRicheditMenuDef::getSingleton() {
    return SApplication::getSingleton().GetRicheditMenuDef();
}

// The template is copied into the owned document; an empty node just clears it.
void SRicheditMenuDef::SetMenuTemplate(pugi::xml_node menu) {
    m_doc.reset();
    if (menu)
        m_doc.append_copy(menu);
}

}  // namespace SOUI
