// Every embedded layout and menu parses and names only skins and style classes that exist.
#include <set>

#include <gtest/gtest.h>

#include "resources_fixture.h"

namespace {

using resources_test::LoadXml;
using resources_test::ReadManifest;

// Only s is lower-cased, so tail must be given in lower case: "ncSkin" ends with "skin", but
// nothing would match "Skin". An empty tail always matches.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// Collects the name attribute of every element with the given tag anywhere in the document, an
// element without one adding ""; when the resource does not load, LoadXml has already failed the
// test and the set comes back empty.
std::set<std::string> NamesOf(const std::string& key, const char* element) {
    std::set<std::string> names;
    pugi::xml_document doc;
    if (!LoadXml(key, &doc))
        return names;
    for (pugi::xpath_node n : doc.select_nodes((std::string("//") + element).c_str()))
        names.insert(n.node().attribute("name").value());
    return names;
}

TEST(ProgramLayouts, ParseAndNameKnownSkinsAndClasses) {
    pugi::xml_document skinDoc;
    ASSERT_TRUE(LoadXml("values:skin", &skinDoc));
    std::set<std::string> skins;
    for (pugi::xml_node s : skinDoc.document_element().children())
        skins.insert(s.attribute("name").value());
    const std::set<std::string> classes = NamesOf("UIDEF:XML_INIT", "class");
    // An empty set would mean the UI definition declared no classes, and every class check below
    // would then fail.
    ASSERT_FALSE(classes.empty());

    int layouts = 0;
    for (const auto& entry : ReadManifest("xml")) {
        // Only layouts and menus are checked; other manifest entries are skipped.
        if (entry.type != "LAYOUT" && entry.type != "SMENU" && entry.type != "SMENUEX")
            continue;
        const std::string key = entry.type + ":" + entry.name;
        SCOPED_TRACE(key);
        ++layouts;
        pugi::xml_document doc;
        if (!LoadXml(key, &doc))
            continue;
        // Classes a layout defines for itself.
        std::set<std::string> local;
        for (pugi::xpath_node n : doc.select_nodes("//class"))
            local.insert(n.node().attribute("name").value());
        for (pugi::xpath_node n : doc.select_nodes("//*")) {
            for (pugi::xml_attribute a : n.node().attributes()) {
                const std::string name = a.name();
                const std::string value = a.value();
                // Empty values are skipped, so an attribute such as skin="" is allowed.
                if (value.empty())
                    continue;
                // Covers skin itself and every attribute whose name ends in it, such as ncSkin.
                if (EndsWithNoCase(name, "skin")) {
                    EXPECT_TRUE(skins.count(value))
                        << n.node().name() << " " << name << "=\"" << value << "\": no such skin";
                }
                // A class element's own class attribute is not a style reference; a referenced
                // style may come from the UI definition or from the layout's own classes.
                if (name == "class" && std::string(n.node().name()) != "class") {
                    EXPECT_TRUE(classes.count(value) || local.count(value))
                        << n.node().name() << " class=\"" << value << "\": no such style";
                }
                // An include's src is a resource key of the TYPE:name form, loaded through the
                // same provider.
                if (name == "src" && std::string(n.node().name()) == "include") {
                    pugi::xml_document included;
                    EXPECT_TRUE(LoadXml(value, &included)) << "include " << value;
                }
            }
        }
    }
    // At least the edit menu is always there.
    EXPECT_GE(layouts, 1);
}

}  // namespace
