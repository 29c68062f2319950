/*
 * Holds a whole IP-location file in memory and answers lookups from it. FromBytes checks the
 * length word before an object exists, so Find can rely on the index fitting in the image. The
 * free functions parse a dotted address and share one image across the process behind a single
 * mutex: IpDbLoad fills it, IpDbFind searches it and IpDbFree empties it. IpDbLookup loads,
 * searches and drops a private copy on each call.
 */
#include "common/ip_location_db.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace {

constexpr uint32_t kTableBytes = 1024;                 // 256 first-octet entries
constexpr uint32_t kMinIndexLength = kTableBytes + 4;  // keeps the scan bound L - 1028 >= 0
constexpr uint32_t kRecordBytes = 8;

uint32_t Be32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

uint32_t Le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

uint32_t Le24(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16);
}

// The process-wide database of IpDbLoad, IpDbFind and IpDbFree.
struct SharedDb {
    std::mutex lock;
    std::optional<CIpLocationDb> db;
};

SharedDb& Shared() {
    static SharedDb shared;
    return shared;
}

// Length of the longest prefix of at most `room` bytes that does not end inside a UTF-8
// character.
size_t CutAtCharacter(const std::string& text, size_t room) {
    if (text.size() <= room)
        return text.size();
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

CIpLocationDb::CIpLocationDb(std::string bytes, uint32_t indexLength)
    : m_data(std::move(bytes)), m_indexLength(indexLength) {}

std::optional<CIpLocationDb> CIpLocationDb::FromBytes(std::string bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    const uint32_t length = Be32(bytes.data());
    // The length is widened to 64 bits so that L + 4 cannot wrap.
    if (length < kMinIndexLength || uint64_t{length} + 4 > bytes.size())
        return std::nullopt;
    return CIpLocationDb(std::move(bytes), length);
}

std::optional<CIpLocationDb> CIpLocationDb::Load(const plat::fs::Path& file) {
    std::string bytes;
    if (plat::fs::ReadAll(file, &bytes) != 0)
        return std::nullopt;
    return FromBytes(std::move(bytes));
}

std::string CIpLocationDb::Find(uint32_t address) const {
    // Index offset o is at file offset 4 + o; FromBytes made sure 4 + L fits in the file, and
    // o < L - 1028 keeps every record read below it.
    const char* index = m_data.data() + 4;
    const uint64_t bound = m_indexLength - kMinIndexLength;
    uint64_t offset = uint64_t{Le32(index + 4 * (address >> 24))} * kRecordBytes + kTableBytes;
    for (; offset < bound; offset += kRecordBytes) {
        const char* record = index + offset;
        // Records are ordered by end address, so the first one not below the address is the range
        // that holds it.
        if (Be32(record) < address)
            continue;
        const uint64_t textOffset = uint64_t{m_indexLength} + Le24(record + 4) - kTableBytes;
        const uint64_t textLength = static_cast<unsigned char>(record[7]);
        if (textOffset + textLength > m_data.size())
            return std::string();
        return m_data.substr(static_cast<size_t>(textOffset), static_cast<size_t>(textLength));
    }
    return std::string();
}

bool ParseIpv4(const char* text, uint32_t* address) {
    if (!text || !address)
        return false;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        // Blanks and a plus sign are accepted before each number, so 10. +0.0.1 parses. Nothing
        // after the fourth number is looked at.
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        if (*p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        uint32_t number = 0;
        while (*p >= '0' && *p <= '9') {
            number = number * 10 + static_cast<uint32_t>(*p - '0');
            // The check runs on each digit, so a long run of digits stops at 256 instead of
            // wrapping. Leading zeros are accepted, so 010 is 10.
            if (number > 255)
                return false;
            ++p;
        }
        value = (value << 8) | number;
    }
    *address = value;
    return true;
}

int IpDbLoad() {
    return IpDbLoad(plat::fs::Path(kIpDbFileName));
}

int IpDbLoad(const plat::fs::Path& file) {
    SharedDb& shared = Shared();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.db)
        return 0;
    shared.db = CIpLocationDb::Load(file);
    return shared.db ? 1 : 0;
}

int IpDbFind(const char* ip, char* out, size_t outSize) {
    uint32_t address = 0;
    if (!out || outSize == 0 || !ParseIpv4(ip, &address))
        return 0;
    std::string text;
    {
        SharedDb& shared = Shared();
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.db)
            return 0;
        // Only the search runs under the lock. The text is copied out, so the cut and the copy
        // into out happen after the lock is released.
        text = shared.db->Find(address);
    }
    const size_t length = CutAtCharacter(text, outSize - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return 1;
}

int IpDbFree() {
    SharedDb& shared = Shared();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.db.reset();
    return 0;
}

int IpDbLookup(const char* ip, std::string* text, const plat::fs::Path& file) {
    uint32_t address = 0;
    if (!text || !ParseIpv4(ip, &address))
        return 0;
    const std::optional<CIpLocationDb> db = CIpLocationDb::Load(file);
    if (!db)
        return 0;
    *text = db->Find(address);
    return 1;
}
