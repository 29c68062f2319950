// A contact sheet: every image on a grey-and-white checker with its name, as one SVG that
// rsvg-convert renders, to look at the whole set at once.
#pragma once

#include <string>
#include <vector>

namespace rescomp {

struct SheetImage {
    std::string path;  // a PNG
    std::string label;
};

// Throws std::runtime_error when an image is no PNG.
std::string ContactSheetSvg(const std::vector<SheetImage>& images, int columnWidth);

}  // namespace rescomp
