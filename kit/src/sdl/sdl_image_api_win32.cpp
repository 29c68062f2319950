/*
 * Serves the statically linked SDL_image calls, so Image() never returns null here.
 */
#include "sdl/sdl_image_api.h"

namespace SOUI {
namespace raster {

const ImageApi* Image() {
    static const ImageApi calls{&::IMG_Load_RW,       &::IMG_Load,       &::IMG_LoadAnimation_RW,
                                &::IMG_FreeAnimation, &::IMG_SavePNG_RW, &::IMG_SavePNG};
    return &calls;
}

}  // namespace raster
}  // namespace SOUI
