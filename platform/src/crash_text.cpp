/*
 * Builds text in a fixed buffer supplied by the caller, keeping it NUL-terminated after every step
 * and dropping whatever does not fit. Add, Number and Hex each return the object so calls chain,
 * and use only local arrays.
 */
#include "platform/crash.h"

namespace plat::crash {

// room must be at least 1, since the first byte is written unconditionally.
CrashText::CrashText(char* buffer, size_t room) : m_buffer(buffer), m_room(room) {
    m_buffer[0] = '\0';
}

CrashText& CrashText::Add(const char* text) {
    // Stops at room - 1 characters so the terminator always fits.
    while (*text && m_length + 1 < m_room)
        m_buffer[m_length++] = *text++;
    m_buffer[m_length] = '\0';
    return *this;
}

CrashText& CrashText::Number(unsigned long long value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    // Padding zeros go in before the reversal, so they become leading zeros: Number(7, 3) gives
    // "007". The cap at 23 keeps out[count] inside the array.
    while (count < width && count < 23)
        digits[count++] = '0';
    char out[24];
    for (int i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    out[count] = '\0';
    return Add(out);
}

CrashText& CrashText::Hex(unsigned long long value) {
    char out[19] = "0x";
    for (int i = 0; i < 16; ++i)
        out[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
    out[18] = '\0';
    return Add(out);
}

}  // namespace plat::crash
