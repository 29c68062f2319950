#include "sdl/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace SOUI {
namespace raster {

const void* MapFileReadOnly(const std::string& path, size_t* size) {
    *size = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* mapped = nullptr;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX) {
        void* at = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            // A font is read here and there (a glyph's outline at a time): only the pages
            // read are kept mapped, not the whole runs of their neighbours.
            madvise(at, static_cast<size_t>(st.st_size), MADV_RANDOM);
            mapped = at;
            *size = static_cast<size_t>(st.st_size);
        }
    }
    close(fd);
    return mapped;
}

void UnmapFile(const void* at, size_t size) {
    if (at)
        munmap(const_cast<void*>(at), size);
}

}  // namespace raster
}  // namespace SOUI
