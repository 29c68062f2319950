// A whole file mapped read-only into memory.
#pragma once

#include <cstddef>
#include <string>

namespace SOUI {
namespace raster {

// The file at the path (UTF-8) mapped read-only; null (and *size 0) when it cannot be opened,
// is empty or is larger than INT_MAX bytes.
const void* MapFileReadOnly(const std::string& path, size_t* size);
// Releases a mapping MapFileReadOnly made (null does nothing).
void UnmapFile(const void* at, size_t size);

}  // namespace raster
}  // namespace SOUI
