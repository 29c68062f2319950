// The connecting animation, decoded by an independent GIF reader (SDL2_image): every frame,
// its delay, and its pixels against the frame rendered from SVG.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kit/simg_decoder.h"
#include "resources_fixture.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramAnimation, EveryFrameDecodesWithItsDelayAndPicture) {
    const std::string gif = resources_test::Resource("GIF:main_gif");
    ASSERT_FALSE(gif.empty());
    // The memory stream reads straight from gif's buffer, which must stay alive while the
    // animation is decoded; passing 1 below lets SDL_image close the stream itself.
    SDL_RWops* rw = SDL_RWFromConstMem(gif.data(), static_cast<int>(gif.size()));
    IMG_Animation* anim = IMG_LoadAnimation_RW(rw, 1);
    ASSERT_NE(anim, nullptr) << IMG_GetError();
    ASSERT_EQ(anim->count, 12);
    EXPECT_EQ(anim->w, 160);
    EXPECT_EQ(anim->h, 160);
    for (int f = 0; f < anim->count; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // SDL_image reports each frame's delay in milliseconds.
        EXPECT_EQ(anim->delays[f], 80);
        const SOUI::SAutoRefPtr<SOUI::SBitmap> png =
            SOUI::DecodePng(ReadFile(std::string(BRIMLA_BINARY_DIR) +
                                     "/res/generated/png/main_gif_" + std::to_string(f) + ".png"));
        ASSERT_TRUE(png);
        // Converting to ARGB8888 gives one 32-bit word per pixel with alpha in the top byte, the
        // layout the comparison below assumes for both images.
        SDL_Surface* frame = SDL_ConvertSurfaceFormat(anim->frames[f], SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(frame, nullptr);
        int opaqueSeen = 0, mismatches = 0, holes = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t want = png->GetPixel(x, y);
                const uint32_t got =
                    static_cast<const uint32_t*>(frame->pixels)[y * frame->pitch / 4 + x];
                // Only fully opaque source pixels are compared by colour, each of the three
                // channels within 24 to allow for the GIF palette: a source channel of 200 read
                // back as 180 passes, read back as 170 it counts; the break counts a pixel once.
                // Partly transparent source pixels are not checked at all.
                if ((want >> 24) == 0xFF) {
                    ++opaqueSeen;
                    for (int shift : {0, 8, 16}) {
                        const int d = static_cast<int>((want >> shift) & 0xFF) -
                                      static_cast<int>((got >> shift) & 0xFF);
                        if (d > 24 || d < -24) {
                            ++mismatches;
                            break;
                        }
                    }
                } else if ((want >> 24) == 0 && (got >> 24) != 0) {
                    ++holes;  // transparent in the source, painted in the GIF
                }
            }
        // More than a third of the 25600 pixels, that is over 8533, must be opaque so the colour
        // check covers real content.
        EXPECT_GT(opaqueSeen, 160 * 160 / 3);
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(holes, 0);
        SDL_FreeSurface(frame);
    }
    IMG_FreeAnimation(anim);
}

}  // namespace

namespace {

// The GIF writer on its own, with noise that fills its code table many times over: an
// independent reader must get every pixel back.
#ifndef _WIN32  // runs the res-compiler build tool, a native program, through the shell
TEST(GifWriter, NoiseSurvivesFullCodeTables) {
    testsupport::TempDir dir;
    std::vector<std::string> frames;
    std::vector<std::vector<uint32_t>> expected;
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator makes the noise identical on every run; it
    // returns the seed's upper 16 bits.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int f = 0; f < 2; ++f) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 150, 120, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                // 200 colours on a grid of 8 a channel (what the palette keeps exactly); some
                // pixels transparent.
                const uint32_t k = next() % 201;
                // k of 200 gives a fully transparent pixel; any other k takes red from k % 6,
                // green from k / 6 % 6 and blue from k / 36, each times 40: k = 47 gives 200, 40,
                // 40, that is 0xFFC82828.
                const uint32_t argb = k == 200 ? 0u
                                               : 0xFF000000u | ((k % 6) * 40) << 16 |
                                                     ((k / 6 % 6) * 40) << 8 | (k / 36) * 40;
                // The surface and the expected vector receive the same value; the vector holds 150
                // pixels a row with no padding.
                static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] = argb;
                pixels.push_back(argb);
            }
        frames.push_back(dir.file("f" + std::to_string(f) + ".png"));
        ASSERT_EQ(IMG_SavePNG(s, frames.back().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        expected.push_back(pixels);
    }
    const std::string out = dir.file("noise.gif");
    // Paths are wrapped in single quotes for the shell; the 5 comes back below as a 50 ms delay,
    // GIF storing delays in hundredths of a second.
    const std::string cmd = std::string("'") + BRIMLA_TOOLS_DIR +
                            "/tools/res-compiler/res-compiler' gif '" + out + "' 5 '#FFFFFF' '" +
                            frames[0] + "' '" + frames[1] + "'";
    // std::system returns 0 only when the tool ran and exited with status 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    IMG_Animation* anim = IMG_LoadAnimation(out.c_str());
    ASSERT_NE(anim, nullptr) << IMG_GetError();
    ASSERT_EQ(anim->count, 2);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(anim->delays[f], 50);
        SDL_Surface* frame = SDL_ConvertSurfaceFormat(anim->frames[f], SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(frame, nullptr);
        int wrong = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 150; ++x) {
                const uint32_t want = expected[f][y * 150 + x];
                const uint32_t got =
                    static_cast<const uint32_t*>(frame->pixels)[y * frame->pitch / 4 + x];
                // Where the source is transparent only the alpha read back matters; opaque pixels
                // must come back exactly, because their colours lie on the grid the palette keeps.
                if ((want >> 24) == 0 ? (got >> 24) != 0 : got != want)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "frame " << f;
        SDL_FreeSurface(frame);
    }
    IMG_FreeAnimation(anim);
}
#endif

}  // namespace
