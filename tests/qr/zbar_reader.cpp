/*
 * Gives the tests a decoder that is independent of the encoder. WritePgm paints each nonzero
 * matrix cell as a scale x scale black square inside a white quiet zone and writes a binary PGM;
 * FindZbarimg searches PATH for an executable zbarimg; DecodeImage spawns it with its standard
 * output sent into a pipe, reads everything it prints, and waits for its exit status.
 */
#include "zbar_reader.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "ui/member/qr/qr_encoder.h"

// Passed to posix_spawn so that zbarimg runs with the test's own environment.
extern char** environ;

namespace qrtest {

bool WritePgm(const CQrEncoder& encoder, const std::string& path, int scale, int quiet) {
    const int n = encoder.m_nModules;
    // Side length in pixels; version 1 with the defaults gives (21 + 8) * 3 = 87.
    const int side = (n + 2 * quiet) * scale;
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side, 255);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (encoder.m_matrix[x][y] == 0) {
                continue;
            }
            for (int r = 0; r < scale; ++r) {
                const size_t row = static_cast<size_t>((quiet + y) * scale + r);
                for (int c = 0; c < scale; ++c) {
                    pixels[row * side + static_cast<size_t>((quiet + x) * scale + c)] = 0;
                }
            }
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P5\n%d %d\n255\n", side, side);
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // The file is closed in every case, and the result is false if either the write or the close
    // failed.
    return std::fclose(file) == 0 && ok;
}

std::string FindZbarimg() {
    const char* path = std::getenv("PATH");
    // Without PATH the search falls back to /usr/bin and /bin; an empty entry stands for the
    // current directory.
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/zbarimg";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

bool DecodeImage(const std::string& path, std::string* text, std::string* error) {
    const std::string program = FindZbarimg();
    if (program.empty()) {
        *error = "zbarimg not found on PATH: install zbar-tools (scripts/install-deps)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the write end becomes standard output and both original descriptors are
    // closed, so the parent sees end of file once zbarimg exits.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> args = {program, "--nodbus", "-q", "--raw", "-Sbinary", path};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its own write end before reading; otherwise read would never return 0.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        *error = std::string("cannot start zbarimg: ") + std::strerror(spawned);
        return false;
    }
    text->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got > 0) {
            text->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    // Retried on EINTR so the exit status is always collected.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Abnormal termination is reported with status -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "zbarimg found no symbol in " + path + " (exit status " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    return true;
}

}  // namespace qrtest
