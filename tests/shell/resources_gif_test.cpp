// The connecting animation, decoded by an independent GIF reader (SDL2_image): every frame,
// its delay, and its pixels against the frame rendered from SVG.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kit/simg_decoder.h"
#include "resources_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramAnimation, EveryFrameDecodesWithItsDelayAndPicture) {
    const std::string gif = resources_test::Resource("GIF:main_gif");
    ASSERT_FALSE(gif.empty());
    SDL_RWops* rw = SDL_RWFromConstMem(gif.data(), static_cast<int>(gif.size()));
    IMG_Animation* anim = IMG_LoadAnimation_RW(rw, 1);
    ASSERT_NE(anim, nullptr) << IMG_GetError();
    ASSERT_EQ(anim->count, 12);
    EXPECT_EQ(anim->w, 160);
    EXPECT_EQ(anim->h, 160);
    for (int f = 0; f < anim->count; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(anim->delays[f], 80);
        const SOUI::SAutoRefPtr<SOUI::SBitmap> png =
            SOUI::DecodePng(ReadFile(std::string(BRIMLA_BINARY_DIR) +
                                     "/res/generated/png/main_gif_" + std::to_string(f) + ".png"));
        ASSERT_TRUE(png);
        SDL_Surface* frame = SDL_ConvertSurfaceFormat(anim->frames[f], SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(frame, nullptr);
        int opaqueSeen = 0, mismatches = 0, holes = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const uint32_t want = png->GetPixel(x, y);
                const uint32_t got =
                    static_cast<const uint32_t*>(frame->pixels)[y * frame->pitch / 4 + x];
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
        EXPECT_GT(opaqueSeen, 160 * 160 / 3);
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(holes, 0);
        SDL_FreeSurface(frame);
    }
    IMG_FreeAnimation(anim);
}

}  // namespace
