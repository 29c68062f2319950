// Builds brimla.dat images for the tests: records {end address, text} in address order,
// with L = 2052 + 8 N and the first-octet table pointing at the first record that can hold
// each octet. Fields can be overwritten afterwards to make corrupt images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ipdbtest {

struct Record {
    uint32_t end;
    std::string text;
};

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

inline void PutBe32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

inline void PutLe(std::string& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// File offset of record i.
inline size_t RecordAt(size_t i) {
    return 1028 + 8 * i;
}

// File offset of the first-octet table entry of octet a.
inline size_t StartAt(uint32_t a) {
    return 4 + 4 * a;
}

inline std::string BuildImage(const std::vector<Record>& records) {
    const size_t n = records.size();
    const uint32_t length = static_cast<uint32_t>(2052 + 8 * n);
    std::string texts;
    std::vector<uint32_t> offsets;
    for (const Record& r : records) {
        offsets.push_back(static_cast<uint32_t>(texts.size()));
        texts += r.text;
    }
    std::string out(1028 + 8 * n, '\0');
    PutBe32(out, 0, length);
    size_t first = 0;
    for (uint32_t a = 0; a < 256; ++a) {
        while (first < n && records[first].end < (a << 24))
            ++first;
        PutLe(out, StartAt(a), static_cast<uint32_t>(first), 4);
    }
    for (size_t i = 0; i < n; ++i) {
        PutBe32(out, RecordAt(i), records[i].end);
        PutLe(out, RecordAt(i) + 4, offsets[i], 3);
        out[RecordAt(i) + 7] = static_cast<char>(records[i].text.size());
    }
    out += texts;
    if (out.size() < length + 4u)
        out.resize(length + 4u, '\0');
    return out;
}

// The checked sample: five records, L = 2092.
inline std::vector<Record> SampleRecords() {
    return {
        {Ip(0, 255, 255, 255), "保留地址\t\t\t\t"},
        {Ip(1, 0, 0, 255), "中国\t福建\t福州\t\t电信"},
        {Ip(1, 0, 1, 255), "中国\t广东\t深圳\t\t联通"},
        {Ip(2, 255, 255, 255), ""},
        {Ip(223, 255, 255, 255), "美国\t加州\t\t\t"},
    };
}

}  // namespace ipdbtest
