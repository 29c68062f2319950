#include "sdl/ttf_library_lock.h"

namespace SOUI {
namespace raster {

std::mutex& TtfLibraryLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace raster
}  // namespace SOUI
