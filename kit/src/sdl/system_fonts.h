// The fonts a Windows system has, for the raster target to choose its font from.
#pragma once

#include <string>
#include <vector>

namespace SOUI {
namespace raster {

struct SSystemFonts {
    std::string folder;              // the fonts folder, ending in a backslash (UTF-8)
    std::vector<std::string> files;  // font files: the folder's, then the registered ones
};

// The fonts folder's .ttf, .ttc and .otf files by name, then the fonts listed under
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts" of the machine (names without a folder
// are in the fonts folder; Wine lists the desktop's fonts there with their full paths); never
// the user's own fonts, which an unelevated process may register. Each file once.
SSystemFonts WindowsSystemFonts();

}  // namespace raster
}  // namespace SOUI
