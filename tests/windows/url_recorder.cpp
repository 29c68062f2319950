// Stands in for the browser in the Windows tests: registered as the handler of web addresses,
// it appends the address it was given and the program that started it to a file.
//   url_recorder.exe <record file> <address>
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

// The file name of the process that started this one ("" when it has ended).
std::wstring ParentName() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::wstring();
    const DWORD self = ::GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    std::wstring name;
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (parent != 0 && entry.th32ProcessID == parent)
            name = entry.szExeFile;
    ::CloseHandle(snapshot);
    return name;
}

std::string Utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const std::string line = Utf8(argv[2]) + "\t" + Utf8(ParentName()) + "\n";
    FILE* file = ::_wfopen(argv[1], L"ab");
    if (!file)
        return 1;
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
