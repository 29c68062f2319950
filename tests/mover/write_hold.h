// A file held open by another program that reads it and lets others read it, but not write it
// (a scanner reading a freshly written program): Windows refuses to open it for writing, with
// a sharing violation, until the hold ends. On Windows the hold is a real handle; the
// platform's Linux layer has no hold against writing, so there a test's file operation asks
// Holds() and answers as Windows does.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

class WriteHold {
public:
    explicit WriteHold(const std::filesystem::path& path);
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

    // False when the file could not be opened (Windows).
    bool IsHeld() const { return m_held; }
    // Ends the hold; from any thread.
    void LetGo();
    // Whether the file at `path` ('\' or '/') is held now.
    bool Holds(const std::wstring& path) const;

private:
    const std::filesystem::path m_path;
    std::atomic<bool> m_held{false};
    void* m_handle = nullptr;  // the open handle on Windows
};

// The Windows side (write_hold_win32.cpp): the handle of the file opened for reading with read
// sharing only, or null; and its closing. On Linux there is no such handle: the first gives a
// non-null token.
void* OpenAgainstWriting(const std::filesystem::path& path);
void CloseHold(void* handle);
