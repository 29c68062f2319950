// The image table: SVG sources of the program's images made from templates, and the skin
// table over them (res/images/images.txt describes the format).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rescomp {

struct ImageRow {
    std::string type = "PNG";  // resource type
    std::string name;
    std::string templ;  // template name, or "picture" for a whole hand-made SVG
    int width = 0;      // of one state
    int height = 0;
    int states = 1;
    std::string skinClass;  // "imglist", "imgframe", ... or "" for none
    std::string skinName;
    std::string skinMargin;  // "l,t,r,b" of an imgframe
    std::map<std::string, std::vector<std::string>> params;
    int line = 0;

    bool Vertical() const { return skinClass == "vscrollbar"; }
    // An animation: its states are separate frames, not one strip.
    bool Animated() const { return type == "GIF"; }
};

struct ImageTable {
    std::vector<ImageRow> rows;
    std::vector<std::string> extraSkins;  // "@skin" lines: skin elements as written
};

// Throws std::runtime_error naming the line of a malformed row.
ImageTable ParseImageTable(const std::string& text);

// Reads "templates/x.svg", "glyphs/x.svg" or "pictures/x.svg" of the images folder.
using SourceReader = std::function<std::string(const std::string& relPath)>;

// The SVG of a row (one strip, all states), or of frame `frame` of an animation.
std::string RowSvg(const ImageRow& row, const SourceReader& read, int frame = -1);

// The skin table ("values:skin") of the rows and the extra skins.
std::string SkinTableXml(const ImageTable& table);

// Fills "${expr}" in text: expr is a parameter name, "@param" (the glyph or picture file the
// parameter names, filled in too) or arithmetic over numbers and numeric parameters.
std::string FillTemplate(const std::string& text, const std::map<std::string, std::string>& vars,
                         const SourceReader& read, int depth = 0);

}  // namespace rescomp
