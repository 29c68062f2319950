// The IP-location database "brimla.dat": places an IPv4 address by a tab-separated UTF-8 text
// (country, province, city, an empty field, provider).
//
// File layout (L = the first four bytes, big-endian; index offsets count from file offset 4):
//   0                  L, u32 big-endian
//   4                  first-octet table: 256 x u32 little-endian, the number of the first
//                      record to look at for each first octet
//   1028 + 8 i         record i, ordered by address: end address (u32 big-endian, the last
//                      address of its range), text offset (u24 little-endian), text length (u8)
//   L - 1024 + offset  the record's text
// A lookup scans from the first octet's record while the index offset stays below L - 1028
// and takes the first record whose end address is not below the address; none is a miss
// (empty text).
//
// Every read is checked against the file: a file whose L does not fit in it is refused, and a
// table entry or a text that points outside gives the empty text, never a read outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs.h"

constexpr char kIpDbFileName[] = "brimla.dat";
// Output room of IpDbFind at its call sites: a text of at most 127 bytes and its NUL.
constexpr size_t kIpDbTextSize = 128;

// One database image in memory.
class CIpLocationDb {
public:
    // The image of the file's bytes; nullopt when they are no database (fewer than 4 bytes,
    // L below 1028 or beyond the file).
    static std::optional<CIpLocationDb> FromBytes(std::string bytes);
    // Reads and checks a file; nullopt when it cannot be read or is no database.
    static std::optional<CIpLocationDb> Load(const plat::fs::Path& file);

    // The text of the address's record; "" on a miss.
    std::string Find(uint32_t address) const;

private:
    CIpLocationDb(std::string bytes, uint32_t indexLength);

    std::string m_data;          // the whole file
    uint32_t m_indexLength = 0;  // L
};

// Reads "a.b.c.d" (anything after the fourth number is ignored); false when there are fewer
// than four numbers or one is above 255.
bool ParseIpv4(const char* text, uint32_t* address);

// The process-wide database, as the program's two lookups use it: load, find, free.
// 1 when "brimla.dat" (relative to the current folder) was loaded now; 0 when a database is
// loaded already, or the file cannot be read or is no database.
int IpDbLoad();
int IpDbLoad(const plat::fs::Path& file);
// 1 with the record's text (possibly empty, cut to outSize - 1 bytes at a character
// boundary) and a NUL in `out`; 0 when the address is no dotted IPv4 address or nothing is
// loaded, `out` then untouched.
int IpDbFind(const char* ip, char* out, size_t outSize = kIpDbTextSize);
// Frees the loaded database; always 0.
int IpDbFree();

// Load, find and free in one call on a database of its own, so a lookup never leaves a
// database loaded. 1 with the text (possibly empty), 0 when the file cannot be read or is no
// database, or the address is no dotted IPv4 address.
int IpDbLookup(const char* ip, std::string* text,
               const plat::fs::Path& file = plat::fs::Path(kIpDbFileName));
