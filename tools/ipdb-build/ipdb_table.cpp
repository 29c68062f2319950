/*
 * Turns the tab-separated table into Range values, and those into the bytes of the database file.
 * ParseTable checks each line. BuildDatabase sorts the ranges and fills every gap from address 0
 * with empty-text records, so the records form an unbroken run of inclusive end addresses. It
 * stores each distinct text once. It then writes a big-endian length L, a 256-entry little-endian
 * index by first octet, eight bytes per record and the text area, padded to L + 4 bytes.
 */
#include "ipdb_table.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace ipdb {
namespace {

constexpr size_t kMaxText = 255;
// Offsets are stored in three bytes, so the text area must stay below 2^24 bytes.
constexpr uint32_t kMaxTextArea = 1u << 24;

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        // With no tab, the npos count takes the rest of the line. "a\t\tb" gives a, an empty field
        // and b, and an empty line gives one empty field.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// Only spaces and carriage returns are stripped, not tabs, which separate fields.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \r") - first + 1);
}

std::string LineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

void PutBe32(std::string* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutLe(std::string* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Record {
    uint32_t end = 0;
    std::string text;
};

}  // namespace

bool ParseAddress(const std::string& text, uint32_t* address) {
    uint32_t value = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        const size_t start = pos;
        uint32_t number = 0;
        // At most three digits per part are read, so "1234" stops after 123 and then fails on the
        // missing dot. Leading zeros pass, so "010" reads as 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            number = number * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
        }
        if (pos == start || number > 255)
            return false;
        value = (value << 8) | number;
    }
    if (pos != text.size())
        return false;
    *address = value;
    return true;
}

bool ParseTable(std::istream& in, std::vector<Range>* ranges, std::string* error) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Every line is counted, skipped ones too, so messages name the line as it stands in the
        // file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment needs '#' in the very first column; a '#' line with leading spaces is parsed
        // as data.
        if (Trim(line).empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() < 2 || fields.size() > 6) {
            *error = LineError(number, "expected 2 to 6 tab-separated fields");
            return false;
        }
        // Missing trailing fields become empty, so every text keeps its four tabs: a line with
        // only "CN" after the addresses gives "CN\t\t\t\t".
        fields.resize(6);
        Range range;
        range.line = number;
        if (!ParseAddress(Trim(fields[0]), &range.first) ||
            !ParseAddress(Trim(fields[1]), &range.last)) {
            *error = LineError(number, "bad IPv4 address");
            return false;
        }
        if (range.last < range.first) {
            *error = LineError(number, "the range ends before it starts");
            return false;
        }
        range.text = Trim(fields[2]) + '\t' + Trim(fields[3]) + '\t' + Trim(fields[4]) + "\t\t" +
                     Trim(fields[5]);
        // The text, tabs included, must fit the record's one-byte length.
        if (range.text.size() > kMaxText) {
            *error = LineError(number, "text longer than 255 bytes");
            return false;
        }
        ranges->push_back(range);
    }
    return true;
}

bool BuildDatabase(std::vector<Range> ranges, std::string* bytes, std::string* error) {
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });

    // Records cover the space from 0 to the last range without holes: range r is
    // (previous end, r.end].
    std::vector<Record> records;
    uint64_t next = 0;  // first address not yet covered
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        if (r.last < r.first || r.text.size() > kMaxText) {
            *error = LineError(r.line, "bad range");
            return false;
        }
        // After the sort, an overlap can only be with the previous range. At i = 0, next is 0, so
        // ranges[i - 1] is never read there.
        if (r.first < next) {
            *error = LineError(r.line, "overlaps line " + std::to_string(ranges[i - 1].line));
            return false;
        }
        if (r.first > next)
            records.push_back(Record{r.first - 1, std::string()});
        records.push_back(Record{r.last, r.text});
        next = uint64_t{r.last} + 1;
    }

    // Texts, each stored once; an empty text has offset 0 and length 0.
    std::string area;
    std::map<std::string, uint32_t> offsets;
    for (const Record& record : records) {
        if (record.text.empty() || offsets.count(record.text))
            continue;
        offsets[record.text] = static_cast<uint32_t>(area.size());
        area += record.text;
        // Returning whenever the area reaches 2^24 keeps every stored offset within three bytes.
        if (area.size() >= kMaxTextArea) {
            *error = "texts exceed 16 MiB";
            return false;
        }
    }

    // L = 2052 + 8 N: the scan bound L - 1028 then admits exactly the N records, and the
    // texts start right after them, at file offset L - 1024.
    const uint32_t count = static_cast<uint32_t>(records.size());
    const uint32_t length = 2052 + 8 * count;
    std::string out;
    PutBe32(&out, length);
    size_t first = 0;
    for (uint32_t octet = 0; octet < 256; ++octet) {
        // Each index entry is the number of the first record whose end is at or above octet.0.0.0.
        // With ends 0x09FFFFFF and 0xFFFFFFFF, octets 0-9 get 0 and octets 10-255 get 1.
        while (first < records.size() && records[first].end < (octet << 24))
            ++first;
        PutLe(&out, static_cast<uint32_t>(first), 4);
    }
    for (const Record& record : records) {
        PutBe32(&out, record.end);
        PutLe(&out, record.text.empty() ? 0 : offsets[record.text], 3);
        out.push_back(static_cast<char>(record.text.size()));
    }
    out += area;
    // For N = 3, L is 2076 and the file must be 2080 bytes; output shorter than that, when the
    // texts are few, is padded with zeros.
    if (out.size() < uint64_t{length} + 4)
        out.resize(length + 4, '\0');  // the reader takes L bytes from offset 4
    *bytes = std::move(out);
    return true;
}

}  // namespace ipdb
