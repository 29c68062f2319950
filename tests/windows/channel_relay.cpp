// The tests' end of the UI driver channel on Windows, for a test that runs outside Wine: each
// line read from standard input goes to the client's named pipe, and each reply line comes back
// on standard output.
//   channel_relay.exe <\\.\pipe\name> <wait ms>
// Waits up to <wait ms> for the pipe to exist; exits 2 when it never did, 0 at the end of
// input, 1 when the pipe broke.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HANDLE OpenPipe(const std::string& name, DWORD waitMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        HANDLE pipe = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return pipe;
        if (::GetTickCount() - start >= waitMs)
            return INVALID_HANDLE_VALUE;
        if (::GetLastError() == ERROR_PIPE_BUSY)
            ::WaitNamedPipeA(name.c_str(), 100);
        else
            ::Sleep(50);
    }
}

bool WriteAll(HANDLE pipe, const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool ReadLine(HANDLE pipe, std::string* pending, std::string* line) {
    size_t end;
    while ((end = pending->find('\n')) == std::string::npos) {
        char buf[4096];
        DWORD n = 0;
        if (!::ReadFile(pipe, buf, sizeof(buf), &n, nullptr) || n == 0)
            return false;
        pending->append(buf, n);
    }
    *line = pending->substr(0, end + 1);
    pending->erase(0, end + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: channel_relay <\\\\.\\pipe\\name> <wait ms>\n", stderr);
        return 64;
    }
    HANDLE pipe = OpenPipe(argv[1], static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    if (pipe == INVALID_HANDLE_VALUE)
        return 2;
    std::fputs("{\"ok\":true,\"relay\":\"connected\"}\n", stdout);
    std::fflush(stdout);
    std::string pending;
    char in[65536];
    while (std::fgets(in, sizeof(in), stdin)) {
        std::string command(in);
        if (command.empty() || command.back() != '\n')
            command += '\n';
        std::string reply;
        if (!WriteAll(pipe, command) || !ReadLine(pipe, &pending, &reply)) {
            ::CloseHandle(pipe);
            return 1;
        }
        std::fputs(reply.c_str(), stdout);
        std::fflush(stdout);
    }
    ::CloseHandle(pipe);
    return 0;
}
