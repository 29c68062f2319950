// res-compiler: build-time steps of the program's resources.
//
//   res-compiler embed <manifest> <out.cpp> <function>
//       manifest lines "TYPE:NAME=path" -> a source registering the files with a provider
//   res-compiler named-ids <out.cpp> <layout.xml>...
//       the sorted named-ID table of the layouts (see named_id_table.h)
//   res-compiler images <images.txt> <out-dir>
//       the SVG of every image of the table (templates, glyphs and pictures are read beside the
//       table) and the skin table skin.xml; an animation gets one SVG a frame (<name>_<i>.svg)
//   res-compiler gif <out.gif> <delay-cs> <matte #RRGGBB> <frame.png>...
//       an animated GIF of the frames, their soft edges put on the matte colour
//   res-compiler sheet <out.svg> <image.png>...
//       a contact sheet of the images (render it with rsvg-convert)
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/simg_decoder.h"
#include "tools/res-compiler/contact_sheet.h"
#include "tools/res-compiler/embed_source.h"
#include "tools/res-compiler/gif_writer.h"
#include "tools/res-compiler/named_id_table.h"
#include "tools/res-compiler/svg_variants.h"
#include "tools/res-compiler/utf.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: res-compiler embed <manifest> <out.cpp> <function>\n"
                 "       res-compiler named-ids <out.cpp> <layout.xml>...\n"
                 "       res-compiler images <images.txt> <out-dir>\n"
                 "       res-compiler gif <out.gif> <delay-cs> <matte #RRGGBB> <frame.png>...\n"
                 "       res-compiler sheet <out.svg> <image.png>...\n");
    return 2;
}

int Embed(const std::vector<std::string>& args) {
    if (args.size() != 3)
        return Usage();
    const auto files = rescomp::ReadManifest(rescomp::ReadFile(args[0]));
    rescomp::WriteIfChanged(args[1], rescomp::EmbedSource(files, args[2]));
    return 0;
}

int NamedIds(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage();
    std::vector<rescomp::LayoutText> layouts;
    for (size_t i = 1; i < args.size(); ++i)
        layouts.push_back({args[i], rescomp::ReadFile(args[i])});
    std::vector<std::string> warnings;
    const auto table = rescomp::BuildNamedIds(layouts, &warnings);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "res-compiler: warning: %s\n", w.c_str());
    rescomp::WriteIfChanged(args[0], rescomp::NamedIdSource(table));
    return 0;
}

int Images(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return Usage();
    const std::string& tablePath = args[0];
    const size_t slash = tablePath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : tablePath.substr(0, slash);
    const rescomp::SourceReader read = [&dir](const std::string& rel) {
        return rescomp::ReadFile(dir + "/" + rel);
    };
    const rescomp::ImageTable table = rescomp::ParseImageTable(rescomp::ReadFile(tablePath));
    const std::string& out = args[1];
    for (const rescomp::ImageRow& row : table.rows) {
        try {
            if (row.Animated()) {
                for (int i = 0; i < row.states; ++i)
                    rescomp::WriteIfChanged(out + "/" + row.name + "_" + std::to_string(i) + ".svg",
                                            rescomp::RowSvg(row, read, i));
            } else {
                rescomp::WriteIfChanged(out + "/" + row.name + ".svg", rescomp::RowSvg(row, read));
            }
        } catch (const std::exception& e) {
            throw std::runtime_error("images line " + std::to_string(row.line) + " (" + row.name +
                                     "): " + e.what());
        }
    }
    rescomp::WriteIfChanged(out + "/skin.xml", rescomp::SkinTableXml(table));
    return 0;
}

int Gif(const std::vector<std::string>& args) {
    if (args.size() < 4 || args[2].size() != 7 || args[2][0] != '#')
        return Usage();
    const uint32_t matte = static_cast<uint32_t>(std::stoul(args[2].substr(1), nullptr, 16));
    std::vector<rescomp::GifFrame> frames;
    for (size_t i = 3; i < args.size(); ++i) {
        const SOUI::SAutoRefPtr<SOUI::SBitmap> bmp = SOUI::DecodePng(rescomp::ReadFile(args[i]));
        if (!bmp)
            throw std::runtime_error(args[i] + " is no PNG");
        rescomp::GifFrame f;
        f.width = bmp->Width();
        f.height = bmp->Height();
        f.argb.assign(bmp->GetPixelBits(), bmp->GetPixelBits() + f.width * f.height);
        frames.push_back(std::move(f));
    }
    rescomp::WriteIfChanged(args[0], rescomp::EncodeGif(frames, std::stoi(args[1]), matte));
    return 0;
}

int Sheet(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return Usage();
    std::vector<rescomp::SheetImage> images;
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t slash = args[i].find_last_of('/');
        images.push_back(
            {args[i], slash == std::string::npos ? args[i] : args[i].substr(slash + 1)});
    }
    rescomp::WriteIfChanged(args[0], rescomp::ContactSheetSvg(images, 300));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "embed")
            return Embed(args);
        if (command == "named-ids")
            return NamedIds(args);
        if (command == "images")
            return Images(args);
        if (command == "gif")
            return Gif(args);
        if (command == "sheet")
            return Sheet(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "res-compiler %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    return Usage();
}
