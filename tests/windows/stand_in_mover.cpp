// The stand-in mover of the tests on Windows (the shell scripts' part on Linux): its task is a
// line appended to its own file, after the program, so each task has other bytes, as each
// script has. It writes one line to a file beside itself:
//   "\nBRIMLA-STAND-IN-MOVER count FILE\n"      the number of arguments after its name
//   "\nBRIMLA-STAND-IN-MOVER mark WORD FILE\n"  WORD
//   "\nBRIMLA-STAND-IN-MOVER name NAME FILE\n"  "free" when the single-instance name NAME
//                                                is free, else "held" (written whole at once)
// Exits 0, or 1 when its task is missing or cannot be done.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

bool WriteLine(const std::wstring& path, const std::string& line) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << line << "\n";
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char**) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return 1;
    const std::wstring path(self, length);
    const std::wstring dir = path.substr(0, path.find_last_of(L"\\/") + 1);
    std::ifstream in(path.c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = std::string("\nBRIMLA-STAND-IN-") + "MOVER ";
    const size_t at = bytes.rfind(marker);
    if (at == std::string::npos)
        return 1;
    std::istringstream task(bytes.substr(at + marker.size()));
    std::string kind;
    task >> kind;
    if (kind == "count") {
        std::string file;
        task >> file;
        return !file.empty() && WriteLine(dir + Widen(file), std::to_string(argc - 1)) ? 0 : 1;
    }
    if (kind == "mark") {
        std::string word;
        std::string file;
        task >> word >> file;
        return !file.empty() && WriteLine(dir + Widen(file), word) ? 0 : 1;
    }
    if (kind == "name") {
        std::string name;
        std::string file;
        task >> name >> file;
        if (file.empty())
            return 1;
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, Widen(name).c_str());
        const bool held = mutex == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS;
        if (mutex)
            ::CloseHandle(mutex);
        const std::wstring temp = dir + Widen(file) + L".tmp";
        if (!WriteLine(temp, held ? "held" : "free"))
            return 1;
        return ::MoveFileExW(temp.c_str(), (dir + Widen(file)).c_str(), MOVEFILE_REPLACE_EXISTING)
                   ? 0
                   : 1;
    }
    return 1;
}
