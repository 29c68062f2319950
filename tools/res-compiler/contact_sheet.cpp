/*
 * Builds an SVG contact sheet that lays PNG images into three columns, using only the width and
 * height read from each PNG header. Each image goes into the currently shortest column, or across
 * the full width below everything when it is wider than a column. For each image the sheet gets a
 * label, a rectangle filled with a checker pattern, and an image element that links to the file by
 * path. The checker pattern is defined once in defs, and the sheet's height is the lowest column
 * bottom.
 */
#include "tools/res-compiler/contact_sheet.h"

#include <algorithm>
#include <stdexcept>

#include "tools/res-compiler/utf.h"

namespace rescomp {

namespace {

// Checks only that the file is at least 24 bytes long and that bytes 1 to 3 are "PNG". Width and
// height are read as big-endian 32-bit numbers at offsets 16 and 20, where a PNG's IHDR chunk
// stores them.
void PngSize(const std::string& path, int* w, int* h) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        throw std::runtime_error(path + " is no PNG");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    *w = static_cast<int>(be32(16));
    *h = static_cast<int>(be32(20));
}

}  // namespace

std::string ContactSheetSvg(const std::vector<SheetImage>& images, int columnWidth) {
    const int pad = 10;
    const int columns = 3;
    std::string body;
    // colY holds the next free y of each column, and every column starts at pad.
    std::vector<int> colY(columns, pad);
    for (const SheetImage& img : images) {
        int w = 0, h = 0;
        PngSize(img.path, &w, &h);
        // Wide images take the whole row.
        const bool wide = w > columnWidth;
        // Picks the column with the least y; ties go to the leftmost, because min_element returns
        // the first minimum.
        int col = static_cast<int>(std::min_element(colY.begin(), colY.end()) - colY.begin());
        int y = colY[col];
        // A wide image starts at column 0, below the lowest bottom of all columns, so it overlaps
        // nothing already placed.
        if (wide) {
            col = 0;
            y = *std::max_element(colY.begin(), colY.end());
        }
        const int x = pad + col * (columnWidth + pad);
        // Only images wider than all three columns are scaled down. For example, with columnWidth
        // 300 an image 1800 wide gets scale 0.5 and is drawn 900 wide, while one 301 to 900 wide
        // keeps its size.
        const double scale = w > columns * columnWidth ? double(columns * columnWidth) / w : 1.0;
        const int sw = static_cast<int>(w * scale), sh = static_cast<int>(h * scale);
        // The label's baseline is at y+11 and the picture starts at y+15. The label text is
        // inserted as is, and the size it shows is the unscaled one.
        body += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 11) +
                "\" font-family=\"DejaVu Sans\" font-size=\"11\" fill=\"#333\">" + img.label +
                " (" + std::to_string(w) + "x" + std::to_string(h) + ")</text>\n";
        body += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 15) +
                "\" width=\"" + std::to_string(sw) + "\" height=\"" + std::to_string(sh) +
                "\" fill=\"url(#checker)\"/>\n";
        body += "<image x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 15) +
                "\" width=\"" + std::to_string(sw) + "\" height=\"" + std::to_string(sh) +
                "\" href=\"file://" + img.path + "\"/>\n";
        // The bottom is y + 15 + sh + pad; a wide image moves every column down to it.
        const int bottom = y + 15 + sh + pad;
        if (wide)
            std::fill(colY.begin(), colY.end(), bottom);
        else
            colY[col] = bottom;
    }
    // For columnWidth 300 the width is 10 + 3 × 310 = 940. With no images the height stays at pad,
    // which is 10.
    const int width = pad + columns * (columnWidth + pad);
    const int height = *std::max_element(colY.begin(), colY.end());
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) +
           "\">\n<defs><pattern id=\"checker\" width=\"16\" height=\"16\" "
           "patternUnits=\"userSpaceOnUse\"><rect width=\"16\" height=\"16\" fill=\"#D8D8D8\"/>"
           "<rect width=\"8\" height=\"8\" fill=\"#C4C4C4\"/><rect x=\"8\" y=\"8\" width=\"8\" "
           "height=\"8\" fill=\"#C4C4C4\"/></pattern></defs>\n<rect width=\"100%\" "
           "height=\"100%\" fill=\"#FFFFFF\"/>\n" +
           body + "</svg>\n";
}

}  // namespace rescomp
