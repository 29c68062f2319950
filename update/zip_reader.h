// Reading an update archive (minizip): open without a password, walk the items in order,
// read an item's name and declared size, extract the current item to a file within a bound,
// close.
#pragma once

#include <cstdint>
#include <string>

// ExtractCurrent's answer for an item past its bound (beside minizip's own negative codes).
constexpr int kZipItemTooLarge = -200;

class CZipReader {
public:
    CZipReader() = default;
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    bool Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

    // Number of items; -1 when it cannot be read.
    long long Count() const;

    // Moves to the first / next item; false at the end or on an error.
    bool First();
    bool Next();

    // Name of the current item as stored (UTF-8 when the archive marks it so, else the ANSI
    // code page); '/' or '\' between parts as written.
    bool CurrentName(std::wstring* name) const;

    // The current item's size once unpacked, as its header declares it.
    bool CurrentSize(uint64_t* size) const;

    // Writes the current item to the file (replacing it); the file's folder must exist. At
    // most `maxBytes` are written: an item that declares more is refused before the file is
    // made, one that unpacks to more than it declares is cut off. 0, or a minizip code
    // (UNZ_CRCERROR for damaged data, UNZ_ERRNO when the file cannot be written, ...) or
    // kZipItemTooLarge; on a failure no file is left at the target. *written, when given,
    // receives the bytes written.
    int ExtractCurrent(const std::wstring& target, uint64_t maxBytes = UINT64_MAX,
                       uint64_t* written = nullptr);

private:
    void* m_zip = nullptr;
};
