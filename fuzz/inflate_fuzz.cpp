// CInflateBuffer on any input: the result does not depend on the chunk size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/inflate_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte only picks the small chunk size, from 1 to 64 (a first byte of 200 gives 200
    // % 64 + 1 = 9), and the rest is the body.
    const int smallChunk = 1 + data[0] % 64;
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const unsigned length = static_cast<unsigned>(size - 1);

    std::string small;
    std::string large;
    const int rcSmall = CInflateBuffer(smallChunk).Inflate(body, length, small);
    // The 64 KiB chunk is the reference. The return codes must match, and the bytes must match
    // only when both calls give 0.
    const int rcLarge = CInflateBuffer(1 << 16).Inflate(body, length, large);
    if (rcSmall != rcLarge)
        std::abort();
    if (rcSmall == 0 && small != large)
        std::abort();
    return 0;
}
