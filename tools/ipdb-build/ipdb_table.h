// The text table of the IP-location database and the file built from it.
//
// Table: one range per line, fields separated by tabs:
//   first address <TAB> last address <TAB> country <TAB> province <TAB> city <TAB> provider
// Trailing fields may be left out. Blank lines and lines starting with '#' are skipped.
// Each range becomes a record with the text "country\tprovince\tcity\t\tprovider" (UTF-8, as
// the table holds it); addresses between the ranges get records with an empty text.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ipdb {

struct Range {
    uint32_t first = 0;
    uint32_t last = 0;
    std::string text;
    int line = 0;  // in the table, for messages
};

// Reads dotted IPv4 text strictly: four numbers 0-255 and nothing else.
bool ParseAddress(const std::string& text, uint32_t* address);

// False with "line N: ..." in *error on the first bad line.
bool ParseTable(std::istream& in, std::vector<Range>* ranges, std::string* error);

// The bytes of brimla.dat. False with a message when ranges overlap, a range ends before it
// starts, or a text is longer than 255 bytes.
bool BuildDatabase(std::vector<Range> ranges, std::string* bytes, std::string* error);

}  // namespace ipdb
