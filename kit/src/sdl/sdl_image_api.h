// The SDL_image calls the kit makes. On Linux SDL_image is opened on first use instead of
// linked: the program's windows decode their images with the kit's own decoder, and loading
// SDL_image at exec brings the TIFF, WebP, JPEG and PNG libraries with it, milliseconds of
// every start; it stays loaded for the life of the process. On Windows it is linked
// statically (PNG and GIF only).
#pragma once

#include <SDL_image.h>

namespace SOUI {
namespace raster {

struct ImageApi {
    decltype(&::IMG_Load_RW) load_rw = nullptr;
    decltype(&::IMG_Load) load = nullptr;
    decltype(&::IMG_LoadAnimation_RW) load_animation_rw = nullptr;
    decltype(&::IMG_FreeAnimation) free_animation = nullptr;
    decltype(&::IMG_SavePNG_RW) save_png_rw = nullptr;
    decltype(&::IMG_SavePNG) save_png = nullptr;
};

// The calls; null when the library cannot be opened or lacks one (SDL's error then says why).
const ImageApi* Image();

}  // namespace raster
}  // namespace SOUI
