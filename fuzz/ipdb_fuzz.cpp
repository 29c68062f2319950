// The IP-location database reader on arbitrary file contents and address texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/ip_location_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The input as an address text.
    uint32_t parsed = 0;
    ParseIpv4(bytes.c_str(), &parsed);

    // The input as a database file, looked up at addresses of every first octet.
    const std::optional<CIpLocationDb> db = CIpLocationDb::FromBytes(bytes);
    if (!db)
        return 0;
    uint32_t low = 0;
    if (size >= 4)
        low = (uint32_t{data[size - 3]} << 16) | (uint32_t{data[size - 2]} << 8) | data[size - 1];
    for (uint32_t octet = 0; octet < 256; ++octet) {
        const std::string text = db->Find((octet << 24) | low);
        if (text.size() > 255)
            std::abort();
    }
    db->Find(parsed);
    return 0;
}
