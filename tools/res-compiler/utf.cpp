/*
 * Converts UTF-8 text to UTF-16 code units for the generators, and reads and writes whole files as
 * raw bytes. A bad lead byte or a broken sequence becomes one U+FFFD, and decoding goes on at the
 * next byte. WriteIfChanged compares the file's current bytes with the new text before it writes.
 */
#include "tools/res-compiler/utf.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rescomp {

std::u16string Utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the string; for example, a lone 0xE2 at the
        // end of the text fails here.
        bool ok = i + extra < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (t & 0x3F);
        }
        if (!ok) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so the bytes after a broken lead are decoded afresh.
            ++i;
            continue;
        }
        i += extra + 1;
        // Above the basic plane a surrogate pair is emitted: for U+1F600, 0xF600 remains, giving
        // 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        // Equal content returns without opening the file for writing, so its modification time
        // stays.
        if (s.str() == text)
            return;
    }
    // Truncation drops any longer old content; a failed open or write throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace rescomp
