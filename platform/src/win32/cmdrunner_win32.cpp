// Hidden system commands: the program of the system folder, started without a window and
// waited for. Never a command interpreter line; batch files are never run.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include "platform/cmdrunner.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"

namespace plat {
namespace {

// Runs one program from the system folder with a hidden window and blocks until it exits; only a
// bare program name is accepted, and the rest of argv becomes that program's arguments.
class Win32CommandRunner : public ICommandRunner {
public:
    DWORD Run(const std::vector<std::wstring>& argv, DWORD* exitCode) override {
        if (argv.empty() || argv[0].empty())
            return kErrorInvalidParameter;
        // Lowered so that ".BAT" or ".Cmd" is refused the same as ".bat", and so the built file
        // name is lower case.
        std::wstring name = AsciiLower(argv[0]);
        if (name.find_first_of(L"\\/:") != std::wstring::npos)
            return kErrorFileNotFound;  // system programs only, by name
        const size_t dot = name.rfind(L'.');
        // The last dot decides: "x.tar.cmd" is refused, "ping" becomes "ping.exe", and "ping.com"
        // keeps its own extension.
        const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
        if (extension == L".bat" || extension == L".cmd")
            return kErrorAccessDenied;
        if (extension.empty())
            name += L".exe";
        const std::wstring folder = win32::SystemFolder();
        if (folder.empty())
            return ::GetLastError();
        const std::wstring program = folder + L"\\" + name;
        if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
            return kErrorFileNotFound;
        // The command line keeps argv[0] as the caller wrote it, while the program path goes
        // separately, so CreateProcessW starts that exact file and never searches other folders.
        std::wstring line = JoinCommandLine(argv);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION pi{};
        // CREATE_NO_WINDOW keeps a console program from getting a console, and SW_HIDE hides the
        // first window of a windowed one.
        if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                              CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
            return ::GetLastError();
        ::CloseHandle(pi.hThread);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ::DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hProcess);
        // The exit code is written only on success; a null exitCode still waits for the program.
        if (exitCode)
            *exitCode = code;
        return 0;
    }
};

}  // namespace

// One runner shared by the whole process, built on the first call.
ICommandRunner& CommandRunner() {
    static Win32CommandRunner runner;
    return runner;
}

}  // namespace plat
