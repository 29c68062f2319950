// The hosts file's answers for the names of one list: read once, line by line, keeping only
// the lines that name one of them, so a file of any size costs one pass and no more memory
// than a line. A name takes the IPv4 address of the first line that names it (as its canonical
// name or an alias, in any case), as the system's resolver gives it; lines of IPv6 addresses
// are passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::net::detail {

// The UTF-8 path of the hosts file the system's own resolver reads (per backend).
std::string SystemHostsFile();

class HostsFileNames {
public:
    // The names to look for (each once, whatever its case).
    explicit HostsFileNames(const std::vector<std::string>& names);

    // Reads the file (a UTF-8 path); `keepGoing` is asked between slices of the reading and
    // ends it when false. A missing or unreadable file names nothing, and so does anything but
    // a regular file (a FIFO, a device, a folder), at once. False when `keepGoing` ended the
    // reading.
    bool Read(const std::string& path, const std::function<bool()>& keepGoing);

    // The address (network byte order) the file gave `name`; false when it gave none.
    bool Find(const std::string& name, uint32_t* address) const;

private:
    // Takes what one line of the file (its end of line left out) says of the names.
    void ReadLine(const char* line, size_t size);

    struct Entry {
        bool found = false;
        uint32_t address = 0;
    };
    std::unordered_map<std::string, Entry> m_names;  // lower-case name
    size_t m_left = 0;                               // names not found yet
    size_t m_longest = 0;                            // the longest name's length
    std::string m_key;                               // a word of the file, in lower case
};

}  // namespace plat::net::detail
