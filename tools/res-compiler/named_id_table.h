// The named-ID table: every control name of the layouts with a distinct integer id.
//
// "_name_start" has 65535; a name whose layout gives an explicit "id" keeps it; every other
// name gets the next number from 65536 in the order the names first appear (the windows' layouts
// in the program's order, then other layouts as given, then menus; elements in document order).
// The root element's own name is not a control, nor are the names of style classes and skins a
// layout defines for itself.
// The table is sorted by UTF-16 code units so the kit can bisect it.
#pragma once

#include <string>
#include <vector>

namespace rescomp {

struct NamedId {
    std::string name;  // UTF-8
    int id = 0;
};

struct LayoutText {
    std::string path;  // for messages
    std::string xml;
};

// Longest name the kit's entry holds (a field of 52 code units, zero-terminated).
constexpr size_t kMaxNameUnits = 51;

// Throws std::runtime_error on XML that does not parse or a name that is too long.
// Warnings (a name given two different explicit ids) go to `warnings`.
std::vector<NamedId> BuildNamedIds(const std::vector<LayoutText>& layouts,
                                   std::vector<std::string>* warnings);

// The source defining `const SOUI::SNamedIdEntry* BrimlaNamedIds(size_t* count)`.
std::string NamedIdSource(const std::vector<NamedId>& table);

}  // namespace rescomp
