// Reading an update archive (minizip): open without a password, walk the items in order,
// read an item's name, extract the current item to a file, close.
#pragma once

#include <string>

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

    // Writes the current item to the file (replacing it); the file's folder must exist.
    // 0, or a minizip code (UNZ_CRCERROR for damaged data, UNZ_ERRNO when the file cannot be
    // written, ...).
    int ExtractCurrent(const std::wstring& target);

private:
    void* m_zip = nullptr;
};
