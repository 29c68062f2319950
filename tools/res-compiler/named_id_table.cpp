#include "tools/res-compiler/named_id_table.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <stdexcept>

#include "tools/res-compiler/utf.h"

namespace rescomp {

namespace {

constexpr int kStartId = 65535;

// The program's windows in the order their layouts are numbered; other layouts follow in the
// order given, then the menus.
const char* const kLayoutOrder[] = {
    "XML_LOGIN",      "page_login",  "XML_MAINWND", "XML_INFOR",     "XML_MEMBER",
    "XML_MEMBER_pay", "XML_BACKBOX", "XML_TIPBOX",  "XML_TIPBOX314", "XML_usename_xiala",
    "xml_offline200", "xml_offline", "tipwnd",      "XML_NOTICE"};

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Where a layout file comes in the numbering.
size_t Rank(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    const bool menu = name.find(".smenu") != std::string::npos;
    name = name.substr(0, dot);
    const size_t known = std::size(kLayoutOrder);
    if (menu)
        return known + 1;
    for (size_t i = 0; i < known; ++i)
        if (SameNoCase(name, kLayoutOrder[i]))
            return i;
    return known;
}

struct Collected {
    std::vector<std::string> order;          // names by first appearance
    std::map<std::string, int> explicitIds;  // names whose layout gives an id
};

// Style classes and skins a layout defines for itself are not controls.
bool IsDefinition(pugi::xml_node node) {
    const std::string tag = node.name();
    return tag == "style" || tag == "skin" || tag == "class";
}

void Collect(pugi::xml_node node, bool isRoot, const std::string& path, Collected& out,
             std::vector<std::string>* warnings) {
    if (IsDefinition(node))
        return;
    if (!isRoot) {
        const pugi::xml_attribute name = node.attribute("name");
        if (name && *name.value()) {
            const std::string n = name.value();
            if (Utf8ToUtf16(n).size() > kMaxNameUnits)
                throw std::runtime_error(path + ": name longer than " +
                                         std::to_string(kMaxNameUnits) + " units: " + n);
            if (std::find(out.order.begin(), out.order.end(), n) == out.order.end())
                out.order.push_back(n);
            const pugi::xml_attribute id = node.attribute("id");
            if (id && *id.value()) {
                const int value = id.as_int();
                const auto it = out.explicitIds.find(n);
                if (it == out.explicitIds.end())
                    out.explicitIds[n] = value;
                else if (it->second != value && warnings)
                    warnings->push_back(path + ": \"" + n + "\" has ids " +
                                        std::to_string(it->second) + " and " +
                                        std::to_string(value) + "; the first is kept");
            }
        }
    }
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            Collect(child, false, path, out, warnings);
}

}  // namespace

std::vector<NamedId> BuildNamedIds(const std::vector<LayoutText>& given,
                                   std::vector<std::string>* warnings) {
    std::vector<LayoutText> layouts = given;
    std::stable_sort(layouts.begin(), layouts.end(), [](const LayoutText& a, const LayoutText& b) {
        return Rank(a.path) < Rank(b.path);
    });
    Collected c;
    for (const LayoutText& layout : layouts) {
        pugi::xml_document doc;
        const pugi::xml_parse_result r = doc.load_buffer(layout.xml.data(), layout.xml.size());
        if (!r)
            throw std::runtime_error(layout.path + ": " + r.description() + " at offset " +
                                     std::to_string(r.offset));
        Collect(doc.document_element(), true, layout.path, c, warnings);
    }
    std::vector<NamedId> table;
    table.push_back({"_name_start", kStartId});
    int next = kStartId + 1;
    for (const std::string& name : c.order) {
        if (name == "_name_start")
            continue;
        const auto it = c.explicitIds.find(name);
        table.push_back({name, it != c.explicitIds.end() ? it->second : next++});
    }
    std::sort(table.begin(), table.end(), [](const NamedId& a, const NamedId& b) {
        return Utf8ToUtf16(a.name) < Utf8ToUtf16(b.name);
    });
    return table;
}

std::string NamedIdSource(const std::vector<NamedId>& table) {
    std::string rows;
    for (const NamedId& e : table) {
        std::string escaped;
        for (const char ch : e.name) {
            if (ch == '\\' || ch == '"')
                escaped += '\\';
            escaped += ch;
        }
        rows += "    {L\"" + escaped + "\", " + std::to_string(e.id) + "},\n";
    }
    return "// Generated by res-compiler from the layouts; do not edit.\n"
           "#include \"res/program_resources.h\"\n\n"
           "namespace {\n"
           "const SOUI::SNamedIdEntry kNamedIds[] = {\n" +
           rows +
           "};\n"
           "}  // namespace\n\n"
           "const SOUI::SNamedIdEntry* BrimlaNamedIds(size_t* count) {\n"
           "    *count = sizeof(kNamedIds) / sizeof(kNamedIds[0]);\n"
           "    return kNamedIds;\n"
           "}\n";
}

}  // namespace rescomp
