// The translator: texts of the kit's own dialogs (the message box buttons) by
// context. A language document reads
//   <language name="简体中文">
//     <context name="messagebox">
//       <message><source>ok</source><translation>确定</translation></message>
//     </context>
//   </language>
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "kit/sstring.h"

namespace SOUI {

class SLang {
public:
    // Reads a "language" element; false when it is not one.
    bool Load(pugi::xml_node language);
    const SStringW& GetName() const { return m_name; }
    // The translation of text in context; false when there is none.
    bool Tr(const SStringW& context, const SStringW& text, SStringW* out) const;

private:
    SStringW m_name;
    std::map<std::pair<SStringW, SStringW>, SStringW> m_texts;
};

class STranslatorMgr {
public:
    std::unique_ptr<SLang> CreateLang() const { return std::make_unique<SLang>(); }
    // Installs a language; a language of the same name is replaced.
    void InstallLang(std::unique_ptr<SLang> lang);
    // The translation from the installed languages, or the text itself.
    SStringW Tr(const SStringW& context, const SStringW& text) const;

private:
    std::vector<std::unique_ptr<SLang>> m_langs;
};

}  // namespace SOUI
