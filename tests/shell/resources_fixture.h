// The program's embedded resources as the tests see them: the provider filled by
// BrimlaRegisterProgramResources, the manifests the build embedded, and the skin table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "kit/sres_provider.h"

namespace resources_test {

struct ManifestEntry {
    std::string type;
    std::string name;
    std::string path;
};

// The build's manifest ("xml" or "images"): what was embedded, from which file.
std::vector<ManifestEntry> ReadManifest(const std::string& which);

// The provider holding every program resource (built once).
const SOUI::SResProviderMem& ProgramResources();

// A resource's bytes, or "" when there is none. key is "TYPE:name".
std::string Resource(const std::string& key);

// A parsed XML resource; fails the test when it does not parse.
bool LoadXml(const std::string& key, pugi::xml_document* doc);

// Width and height of a PNG's header; false when the bytes are no PNG.
bool PngSize(const std::string& bytes, int* w, int* h);

}  // namespace resources_test
