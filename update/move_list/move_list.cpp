/*
 * Writes and reads the move list document. Writing emits a fixed declaration line ending in CRLF,
 * then the body without pugixml's own declaration, so the bytes are exactly the form the header
 * shows.
 */
#include "update/move_list/move_list.h"

#include <pugixml.hpp>

#include <sstream>

#include "platform/text.h"

std::string MoveListXml(const std::vector<MoveListEntry>& entries) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("update");
    for (const MoveListEntry& entry : entries) {
        pugi::xml_node file = root.append_child("file");
        file.append_attribute("md5") = plat::WideToUtf8(entry.md5).c_str();
        file.append_attribute("zip") = "1";
        file.append_attribute("path") = plat::WideToUtf8(entry.path).c_str();
    }
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

bool ParseMoveList(std::string_view bytes, std::vector<MoveListEntry>* entries) {
    entries->clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = doc.child("update");
    if (!root)
        return false;
    // Attributes are taken as read: a missing md5 or path becomes an empty string, and no path
    // rule is applied here.
    for (pugi::xml_node file = root.child("file"); file; file = file.next_sibling("file")) {
        entries->push_back(MoveListEntry{plat::Utf8ToWide(file.attribute("md5").value()),
                                         plat::Utf8ToWide(file.attribute("path").value())});
    }
    return true;
}
