/*
 * Shared helpers for the resource tests, all working from the program's embedded data. They parse
 * the build's generated manifest text files and build one provider that
 * BrimlaRegisterProgramResources fills. They also look up single resources by a "TYPE:name" key,
 * load XML while reporting failures into the running test, and read a PNG header. Resource goes
 * through ProgramResources and LoadXml goes through Resource, so every lookup here shares the one
 * provider.
 */
#include "resources_fixture.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "res/program_resources.h"

namespace resources_test {

std::vector<ManifestEntry> ReadManifest(const std::string& which) {
    // The manifest is a text file under the build tree's res/generated directory; a file that
    // cannot be opened gives no lines and so an empty vector.
    std::ifstream in(std::string(BRIMLA_BINARY_DIR) + "/res/generated/" + which + ".txt");
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // Each line splits at its first ':' and its first '=': a line such as
        // "LAYOUT:XML_LOGIN=layout/login.xml" gives type LAYOUT, name XML_LOGIN and path
        // layout/login.xml, and lines lacking either mark are skipped.
        const size_t colon = line.find(':');
        const size_t eq = line.find('=');
        if (colon == std::string::npos || eq == std::string::npos)
            continue;
        entries.push_back(
            {line.substr(0, colon), line.substr(colon + 1, eq - colon - 1), line.substr(eq + 1)});
    }
    return entries;
}

const SOUI::SResProviderMem& ProgramResources() {
    // Built on the first call and kept for the rest of the process, so registration runs once
    // however many tests ask for the provider.
    static const SOUI::SResProviderMem* res = [] {
        auto* p = new SOUI::SResProviderMem;
        BrimlaRegisterProgramResources(*p);
        return p;
    }();
    return *res;
}

std::string Resource(const std::string& key) {
    // Splits at the first colon only, so the name part may itself hold colons; a key without any
    // colon yields "" without a lookup.
    const size_t colon = key.find(':');
    std::string out;
    if (colon == std::string::npos ||
        !ProgramResources().GetRes(SOUI::SStringW(plat::Utf8ToWide(key.substr(0, colon))),
                                   SOUI::SStringW(plat::Utf8ToWide(key.substr(colon + 1))), &out))
        return std::string();
    return out;
}

bool LoadXml(const std::string& key, pugi::xml_document* doc) {
    const std::string bytes = Resource(key);
    // An empty resource is reported as not embedded too, since Resource returns "" for both cases.
    if (bytes.empty()) {
        ADD_FAILURE() << key << " is not embedded";
        return false;
    }
    const pugi::xml_parse_result r = doc->load_buffer(bytes.data(), bytes.size());
    // A buffer that parses but has no root element is refused as well.
    if (!r || !doc->document_element()) {
        ADD_FAILURE() << key << " does not parse: " << r.description() << " at " << r.offset;
        return false;
    }
    return true;
}

bool PngSize(const std::string& bytes, int* w, int* h) {
    // 24 bytes cover the 8-byte signature, the first chunk's 4-byte length and 4-byte type, then
    // width and height read big-endian from offsets 16 and 20; only the signature is checked
    // before reading them.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    auto be32 = [&](size_t at) {
        return static_cast<int>((static_cast<unsigned char>(bytes[at]) << 24) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                                (static_cast<unsigned char>(bytes[at + 2]) << 8) |
                                static_cast<unsigned char>(bytes[at + 3]));
    };
    *w = be32(16);
    *h = be32(20);
    return true;
}

}  // namespace resources_test
