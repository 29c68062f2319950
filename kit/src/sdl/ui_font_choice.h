// Which of a system's fonts the raster target draws its text with, where no font is fixed
// (Windows without its Chinese UI fonts: under Wine, the fonts the desktop lists). The UI's
// texts mix Chinese with Latin letters and digits (names, addresses, prices): a font must draw
// both, whatever else the system has (a font of Chinese glyphs alone draws every Latin letter
// as an empty box).
#pragma once

#include <string>
#include <vector>

namespace SOUI {
namespace raster {

// The first of `files` that opens and draws Latin letters, digits and common Chinese
// characters; else the first that draws Latin letters and digits; "" when none does.
std::string ChooseUiFont(const std::vector<std::string>& files);

}  // namespace raster
}  // namespace SOUI
