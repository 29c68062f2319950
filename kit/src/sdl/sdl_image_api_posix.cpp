/*
 * Opens SDL_image with dlopen on the first call and resolves its six calls into a static table.
 * The lookup runs once, so a failure stays for the life of the process.
 */
#include "sdl/sdl_image_api.h"

#include <SDL.h>
#include <dlfcn.h>

#include <type_traits>

namespace SOUI {
namespace raster {

namespace {

constexpr char kImageLibrary[] = "libSDL2_image-2.0.so.0";

}  // namespace

const ImageApi* Image() {
    static const ImageApi* const api = []() -> const ImageApi* {
        static ImageApi calls;
        // RTLD_NOW resolves the library's symbols at open, so a load error shows up here rather
        // than at a later call.
        void* handle = dlopen(kImageLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        bool complete = true;
        auto resolve = [&](auto& call, const char* name) {
            void* address = dlsym(handle, name);
            // One missing symbol makes the whole table unavailable, even if the others resolved.
            complete = complete && address;
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(address);
        };
        resolve(calls.load_rw, "IMG_Load_RW");
        resolve(calls.load, "IMG_Load");
        resolve(calls.load_animation_rw, "IMG_LoadAnimation_RW");
        resolve(calls.free_animation, "IMG_FreeAnimation");
        resolve(calls.save_png_rw, "IMG_SavePNG_RW");
        resolve(calls.save_png, "IMG_SavePNG");
        return complete ? &calls : nullptr;
    }();
    // The error is set again on each call, since the lookup that failed ran only once.
    if (!api)
        SDL_SetError("cannot load %s", kImageLibrary);
    return api;
}

}  // namespace raster
}  // namespace SOUI
