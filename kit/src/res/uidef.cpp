/*
 * Collects the UI definitions (default font, named strings, colors, skins and style classes) from
 * a uidef XML node. Load reads the table kinds in a fixed order. Each table is either inline or
 * the root of the resource named by its "src" attribute, and it is fed to the matching Load
 * method. The Get methods look results up by name. A later entry with an existing name replaces
 * the earlier one. Skins and "src" tables need the SApplication singleton to exist before Load
 * runs.
 */
#include "kit/suidef.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace {

// The element itself, or the root element of the resource its "src" names.
pugi::xml_node TableOf(pugi::xml_node node, pugi::xml_document& holder) {
    // Without src the node itself is the table. With src but no application, or a failed load, a
    // null node comes back, and the Load methods then add nothing.
    const pugi::xml_attribute src = node.attribute("src");
    if (!src)
        return node;
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !app->LoadXmlDocment(holder, Wide(src.value())))
        return pugi::xml_node();
    return holder.document_element();
}

// name/value pairs of a table: <name value="..."/> children and the table's
// own attributes.
template <typename Fn>
void ForEachEntry(pugi::xml_node table, Fn fn) {
    // Example: <string a="1"><b value="2"/><c>3</c></string> gives a=1, b=2, c=3. The src
    // attribute is skipped because it names the table's source, not an entry.
    for (pugi::xml_attribute a : table.attributes())
        if (std::string(a.name()) != "src")
            fn(Wide(a.name()), Wide(a.value()));
    for (pugi::xml_node child : table.children())
        if (child.type() == pugi::node_element) {
            const pugi::xml_attribute v = child.attribute("value");
            fn(Wide(child.name()), v ? Wide(v.value()) : Wide(child.child_value()));
        }
}

}  // namespace

// m_styles gets its root <styles> element here because LoadStyles and GetStyle work on
// document_element() and need it to exist.
SUiDef::SUiDef() {
    m_defFont.face = L"微软雅黑";
    m_defFont.size = 12;
    m_styles.append_child("styles");
}

SUiDef::~SUiDef() = default;

void SUiDef::Load(pugi::xml_node uidef) {
    if (!uidef)
        return;
    if (pugi::xml_node font = uidef.child("font")) {
        if (font.attribute("face"))
            m_defFont.face = Wide(font.attribute("face").value());
        if (font.attribute("size"))
            m_defFont.size = font.attribute("size").as_int(m_defFont.size);
    }
    // One holder is shared by every src table. Each table is consumed before the next TableOf call
    // loads into holder. Styles are copied into m_styles, so they outlive it.
    pugi::xml_document holder;
    for (pugi::xml_node node : uidef.children("string"))
        LoadStrings(TableOf(node, holder));
    for (pugi::xml_node node : uidef.children("color"))
        LoadColors(TableOf(node, holder));
    for (pugi::xml_node node : uidef.children("skin"))
        LoadSkins(TableOf(node, holder));
    for (pugi::xml_node node : uidef.children("style"))
        LoadStyles(TableOf(node, holder));
}

void SUiDef::LoadStrings(pugi::xml_node table) {
    ForEachEntry(table,
                 [this](const SStringW& name, const SStringW& value) { m_strings[name] = value; });
}

void SUiDef::LoadColors(pugi::xml_node table) {
    ForEachEntry(table, [this](const SStringW& name, const SStringW& value) {
        Color c = 0;
        // A value that does not parse is dropped and leaves any earlier color of that name in
        // place.
        if (ParseColorAttr(value, &c))
            m_colors[name] = c;
    });
}

void SUiDef::LoadSkins(pugi::xml_node table) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !table)
        return;
    for (pugi::xml_node node : table.children()) {
        if (node.type() != pugi::node_element)
            continue;
        // The element name selects the skin class, and each attribute is then applied to the new
        // skin.
        std::unique_ptr<ISkinObj> skin = app->CreateSkinByName(Wide(node.name()));
        if (!skin) {
            app->GetLog().Warn(L"unknown skin class %s", Wide(node.name()).c_str());
            continue;
        }
        for (pugi::xml_attribute a : node.attributes())
            skin->SetAttribute(Wide(a.name()), Wide(a.value()), TRUE);
        // A skin without a name could never be found by GetSkin, so it is dropped and freed here.
        if (skin->GetSkinName().IsEmpty())
            continue;
        AddSkin(std::move(skin));
    }
}

void SUiDef::LoadStyles(pugi::xml_node table) {
    if (!table)
        return;
    pugi::xml_node styles = m_styles.document_element();
    for (pugi::xml_node cls : table.children("class")) {
        const char* name = cls.attribute("name").value();
        // A class with the same name is removed first, so the copy appended at the end is the only
        // one for that name.
        if (pugi::xml_node old = styles.find_child_by_attribute("class", "name", name))
            styles.remove_child(old);
        styles.append_copy(cls);
    }
}

bool SUiDef::GetString(const SStringW& name, SStringW* out) const {
    const auto it = m_strings.find(name);
    if (it == m_strings.end())
        return false;
    *out = it->second;
    return true;
}

bool SUiDef::GetColor(const SStringW& name, Color* out) const {
    const auto it = m_colors.find(name);
    if (it == m_colors.end())
        return false;
    *out = it->second;
    return true;
}

ISkinObj* SUiDef::GetSkin(const SStringW& name) const {
    const auto it = m_skins.find(name);
    if (it == m_skins.end())
        return nullptr;
    // While a skin log is set, every successful lookup records the skin together with the current
    // m_skinUser.
    if (m_skinLog)
        m_skinLog->push_back(SkinUse{it->second.get(), m_skinUser});
    return it->second.get();
}

void SUiDef::AddSkin(std::unique_ptr<ISkinObj> skin) {
    const SStringW name = skin->GetSkinName();
    // A skin with an existing name destroys the earlier one. Pointers GetSkin returned are only
    // valid until a skin of that name is added again.
    m_skins[name] = std::move(skin);
}

pugi::xml_node SUiDef::GetStyle(const SStringW& name) const {
    // Class names are stored as UTF-8 attributes, so the wide name is converted before the search.
    const std::string utf8 = plat::WideToUtf8(name.str());
    return m_styles.document_element().find_child_by_attribute("class", "name", utf8.c_str());
}

}  // namespace SOUI
