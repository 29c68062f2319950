/*
 * Reads the hosts file in 64 KiB chunks, splits it into lines and hands each to ReadLine, which
 * records the wanted names a line gives. Reading stops early once every wanted name has an
 * address. A line split between chunks is joined in `pending`; a line longer than kLongestLine is
 * dropped up to its newline. Names match after ASCII lower-casing, and an entry once found is
 * never overwritten, so the first line naming a name wins.
 */
#include "platform/src/net/hosts_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/fs.h"
#include "platform/net_addr.h"
#include "platform/text.h"

namespace plat::net::detail {

namespace {

// Bytes read at once, and the longest line kept whole (a longer one is passed over).
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kLongestLine = 64 * 1024;

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

HostsFileNames::HostsFileNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        m_names.emplace(AsciiLower(name), Entry{});
        m_longest = std::max(m_longest, name.size());
    }
    // Counts distinct names after lower-casing: "Host" and "host" make one entry.
    m_left = m_names.size();
}

void HostsFileNames::ReadLine(const char* line, size_t size) {
    if (m_left == 0)
        return;
    // Everything from the first '#' on is a comment.
    const char* const hash = static_cast<const char*>(std::memchr(line, '#', size));
    const char* const end = hash ? hash : line + size;
    const char* at = line;
    // The line's address, read only once one of its names is wanted (most lines name none).
    std::string_view addressText;
    bool addressRead = false;
    uint32_t address = 0;
    while (at < end) {
        while (at < end && Blank(*at))
            ++at;
        const char* const word = at;
        while (at < end && !Blank(*at))
            ++at;
        const size_t length = static_cast<size_t>(at - word);
        if (length == 0)
            break;
        // The line's first word is its address; every later word is a name.
        if (addressText.empty()) {
            addressText = std::string_view(word, length);
            continue;
        }
        // A word longer than every wanted name cannot match, so it is not lower-cased or looked
        // up.
        if (length > m_longest)
            continue;
        m_key.assign(word, length);
        for (char& c : m_key) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        const auto found = m_names.find(m_key);
        // Already found on an earlier line: that line's address stands.
        if (found == m_names.end() || found->second.found)
            continue;
        // The address is parsed at most once per line, at its first wanted name; an address that
        // is not IPv4 (an IPv6 one) ends the line with nothing recorded.
        if (!addressRead) {
            addressRead = true;
            // Only the lines of an IPv4 address answer these lookups.
            if (InetPton4(std::string(addressText), &address) != 1)
                return;
        }
        found->second = Entry{true, address};
        --m_left;
    }
}

bool HostsFileNames::Read(const std::string& path, const std::function<bool()>& keepGoing) {
    fs::File file;
    // A missing, unreadable or non-regular file, or nothing left to find, counts as a complete
    // reading that found nothing.
    if (m_left == 0 || fs::OpenRegularFile(fs::Path::FromNative(path), &file) != 0)
        return true;
    std::string pending;    // the start of a line the last chunk ended in
    bool skipping = false;  // the rest of a line too long to keep
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        // Asked once per chunk, before each read.
        if (keepGoing && !keepGoing())
            return false;
        size_t got = 0;
        // A read error ends the reading as end of file does; what was found so far stands.
        if (file.Read(chunk.data(), chunk.size(), &got) != 0 || got == 0)
            break;
        const char* at = chunk.data();
        const char* const end = at + got;
        while (at < end) {
            const char* const newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* const lineEnd = newline ? newline : end;
            if (!skipping) {
                // A whole line inside the chunk with nothing pending is read in place, without
                // copying.
                if (pending.empty() && newline) {
                    ReadLine(at, static_cast<size_t>(lineEnd - at));
                } else if (pending.size() + (lineEnd - at) > kLongestLine) {
                    pending.clear();
                    skipping = true;
                } else {
                    pending.append(at, lineEnd);
                    if (newline) {
                        ReadLine(pending.data(), pending.size());
                        pending.clear();
                    }
                }
            }
            // A newline ends a skipped line whichever branch ran, so the next line is read
            // normally.
            if (newline)
                skipping = false;
            at = newline ? newline + 1 : end;
        }
        if (m_left == 0)
            return true;
    }
    // The file's last line may have no newline.
    if (!skipping && !pending.empty())
        ReadLine(pending.data(), pending.size());
    return true;
}

// The name is lower-cased as the keys were, so any case finds it.
bool HostsFileNames::Find(const std::string& name, uint32_t* address) const {
    const auto found = m_names.find(AsciiLower(name));
    if (found == m_names.end() || !found->second.found)
        return false;
    *address = found->second.address;
    return true;
}

}  // namespace plat::net::detail
