/*
 * Turns a journal into its XML bytes and back, and deletes it from the program folder. Writing
 * appends one attribute per field in a fixed order. Reading builds the whole journal aside and
 * hands it over only if every path passes the update path rule and every move has a digest, so a
 * caller never acts on part of a journal.
 */
#include "update/move_list/move_journal.h"

#include <pugixml.hpp>

#include <sstream>

#include "platform/fs.h"
#include "platform/text.h"
#include "update/move_list/update_path.h"

namespace {

// A missing attribute reads as the empty string, which the path checks below then refuse.
std::wstring Attribute(const pugi::xml_node& node, const char* name) {
    return plat::Utf8ToWide(node.attribute(name).value());
}

void Set(pugi::xml_node node, const char* name, const std::wstring& value) {
    node.append_attribute(name) = plat::WideToUtf8(value).c_str();
}

}  // namespace

std::string MoveJournalXml(const MoveJournal& journal) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("journal");
    Set(root, "update", journal.update);
    Set(root, "kept", journal.keptDir);
    for (const std::wstring& dir : journal.madeDirs)
        Set(root.append_child("folder"), "path", dir);
    for (const JournalMove& move : journal.moves) {
        pugi::xml_node node = root.append_child("move");
        Set(node, "source", move.source);
        Set(node, "target", move.target);
        Set(node, "kept", move.kept);
        Set(node, "md5", move.md5);
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

plat::DWORD RemoveMoveJournal(const std::wstring& dir) {
    const plat::DWORD e = plat::fs::DeleteFile(dir + kMoveJournalFileName);
    // The told note goes only with the journal: while the journal stays, the record that the user
    // was told of it stays too.
    if (e == 0)
        plat::fs::DeleteFile(dir + kJournalToldFileName);
    return e;
}

bool ParseMoveJournal(std::string_view bytes, MoveJournal* journal) {
    *journal = MoveJournal();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = doc.child("journal");
    if (!root)
        return false;
    MoveJournal read;
    read.update = Attribute(root, "update");
    read.keptDir = Attribute(root, "kept");
    // An empty kept folder fails here as an empty path, so every accepted journal names one.
    if (!IsSafeUpdatePath(read.keptDir))
        return false;
    for (pugi::xml_node node = root.child("folder"); node; node = node.next_sibling("folder")) {
        read.madeDirs.push_back(Attribute(node, "path"));
        if (!IsSafeUpdatePath(read.madeDirs.back()))
            return false;
    }
    for (pugi::xml_node node = root.child("move"); node; node = node.next_sibling("move")) {
        JournalMove move{Attribute(node, "source"), Attribute(node, "target"),
                         Attribute(node, "kept"), Attribute(node, "md5")};
        if (!IsSafeUpdatePath(move.source) || !IsSafeUpdatePath(move.target) ||
            (!move.kept.empty() && !IsSafeUpdatePath(move.kept)) || move.md5.empty())
            return false;
        read.moves.push_back(std::move(move));
    }
    *journal = std::move(read);
    return true;
}
