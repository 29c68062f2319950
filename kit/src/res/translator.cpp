/*
 * Loads translation tables from XML and looks text up across the installed languages. SLang::Load
 * fills one language's map keyed by the pair (context, source text). STranslatorMgr keeps the
 * languages in install order, and its Tr asks each one in turn, falling back to the untranslated
 * text.
 */
#include "kit/stranslator.h"

#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

// A null node or one not named "language" is rejected. A repeated context and source pair keeps
// the last translation.
bool SLang::Load(pugi::xml_node language) {
    if (!language || std::string(language.name()) != "language")
        return false;
    m_name = Wide(language.attribute("name").value());
    // Cleared so that a second Load replaces the earlier table instead of merging into it.
    m_texts.clear();
    for (pugi::xml_node ctx : language.children("context")) {
        const SStringW context = Wide(ctx.attribute("name").value());
        for (pugi::xml_node msg : ctx.children("message")) {
            const SStringW src = Wide(msg.child_value("source"));
            m_texts[{context, src}] = Wide(msg.child_value("translation"));
        }
    }
    return true;
}

// On a miss, out is left untouched and false is returned.
bool SLang::Tr(const SStringW& context, const SStringW& text, SStringW* out) const {
    const auto it = m_texts.find({context, text});
    if (it == m_texts.end())
        return false;
    *out = it->second;
    return true;
}

void STranslatorMgr::InstallLang(std::unique_ptr<SLang> lang) {
    if (!lang)
        return;
    // A language with the same name takes over the old one's slot, so the order Tr asks them in
    // stays the same.
    for (auto& existing : m_langs)
        if (existing->GetName() == lang->GetName()) {
            existing = std::move(lang);
            return;
        }
    m_langs.push_back(std::move(lang));
}

SStringW STranslatorMgr::Tr(const SStringW& context, const SStringW& text) const {
    SStringW out;
    // The first language holding the pair wins, even when its translation is an empty string.
    for (const auto& lang : m_langs)
        if (lang->Tr(context, text, &out))
            return out;
    return text;
}

}  // namespace SOUI
