// The UI definition: default font, string and colour tables, the skin pool and
// the style classes, read from a "uidef" document:
//   <uidef>
//     <font face="微软雅黑" size="12"/>
//     <string src="values:string"/>   (or the entries inline)
//     <color src="values:color"/>
//     <skin src="values:skin"/>
//     <style><class name="normalbtn" colorText="#385e8b"/></style>
//   </uidef>
// String and colour entries are <name value="..."/> children (or attributes of
// the table element); skins are elements named by their skin tag.
//
// The tables are filled on the UI thread during set-up; reading the string
// table is safe from any thread afterwards.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "kit/render.h"
#include "kit/sskin.h"

namespace SOUI {

class SWindow;

class SUiDef {
public:
    SUiDef();
    ~SUiDef();

    // Reads a uidef element; tables referred to by "src" are loaded as resources.
    void Load(pugi::xml_node uidef);
    // Reads the entries of a table element into the string, colour, skin or style
    // table (by the element's name).
    void LoadStrings(pugi::xml_node table);
    void LoadColors(pugi::xml_node table);
    void LoadSkins(pugi::xml_node table);
    void LoadStyles(pugi::xml_node table);

    const SFontDesc& GetDefFont() const { return m_defFont; }
    void SetDefFont(const SFontDesc& font) { m_defFont = font; }

    bool GetString(const SStringW& name, SStringW* out) const;
    void SetString(const SStringW& name, const SStringW& value) { m_strings[name] = value; }
    bool GetColor(const SStringW& name, Color* out) const;
    ISkinObj* GetSkin(const SStringW& name) const;
    // Adds a skin under its name; a skin of the same name is replaced.
    void AddSkin(std::unique_ptr<ISkinObj> skin);
    size_t GetSkinCount() const { return m_skins.size(); }
    // A skin found while a log is set, and the window whose attributes asked for it (null:
    // none).
    struct SkinUse {
        ISkinObj* skin;
        const SWindow* user;
    };
    // While set, every skin GetSkin finds is appended to `log` (a window's build notes the
    // skins it uses); null stops it. UI thread only.
    void SetSkinLog(std::vector<SkinUse>* log) { m_skinLog = log; }
    // The window whose attributes are being set, for the log; returns the one before.
    const SWindow* SetSkinUser(const SWindow* user) {
        const SWindow* before = m_skinUser;
        m_skinUser = user;
        return before;
    }
    // The attributes of a style class; an empty node when there is none.
    pugi::xml_node GetStyle(const SStringW& name) const;

private:
    SFontDesc m_defFont;
    std::map<SStringW, SStringW> m_strings;
    std::map<SStringW, Color> m_colors;
    std::map<SStringW, std::unique_ptr<ISkinObj>> m_skins;
    pugi::xml_document m_styles;
    std::vector<SkinUse>* m_skinLog = nullptr;
    const SWindow* m_skinUser = nullptr;
};

}  // namespace SOUI
