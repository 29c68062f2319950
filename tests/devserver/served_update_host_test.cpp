// The devserver program with --update-host: the service.ini it writes points the update host
// and its fallback at TLS listeners on 127.0.0.1, trusted through the CA file written beside
// the ini, and the list they serve offers no file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/service_settings.h"
#include "devserver/tls_identity.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "tests/devserver/tls_fetch.h"

// Declared here so posix_spawn can hand the test's own environment to the child.
extern char** environ;

namespace {

// Absolute path built from the build-directory macro; it is both the file spawned and the child's
// argv[0].
const std::string kDevserverProgram = std::string(BRIMLA_BINARY_DIR) + "/devserver/devserver";
// Root of the source tree, from which the demo data set and the base service.ini are read.
const std::string kTreeDir = BRIMLA_SOURCE_DIR;

// The program started with its standard input and output on pipes; it stops when its input
// ends (--stop-at-eof).
class DevserverProgram {
public:
    explicit DevserverProgram(std::vector<std::string> args) {
        int in[2];
        int out[2];
        // O_CLOEXEC keeps all four pipe ends out of the child after exec. The dup2 file actions
        // below give it copies without that flag, so only its standard input and output stay open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The program path goes in front as argv[0], and --stop-at-eof goes last, so closing
        // m_input is enough to end the child.
        args.insert(args.begin(), kDevserverProgram);
        args.push_back("--stop-at-eof");
        std::vector<char*> argv;
        // argv points into the strings of args, which must stay alive and unchanged until
        // posix_spawn has returned.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&m_pid, kDevserverProgram.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. Without closing out[1] here, the output pipe would
        // never report end of file, and ReadUntilIni could not tell that the child had died.
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
        // posix_spawn reports failure by its return value, not errno; -1 marks that no child
        // exists.
        if (spawned != 0) {
            m_pid = -1;
            throw std::runtime_error("cannot start " + kDevserverProgram);
        }
    }

    // Closing m_input ends the child's input, which --stop-at-eof turns into an exit. Then waitpid
    // is polled every 20 ms until kRealProcessMs has passed, and any exit status other than 0 is
    // reported as a failure.
    ~DevserverProgram() {
        close(m_input);
        close(m_output);
        if (m_pid <= 0)
            return;
        // Closing its input stops it; one that does not stop in time is killed.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(testsupport::kRealProcessMs);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs and its pid once the child is
        // reaped.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the devserver did not stop: killed";
                kill(m_pid, SIGKILL);
                // The blocking wait after SIGKILL reaps the child, so no zombie is left.
                waitpid(m_pid, &status, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // A copy would close the same descriptors and wait on the same pid a second time.
    DevserverProgram(const DevserverProgram&) = delete;
    DevserverProgram& operator=(const DevserverProgram&) = delete;

    // The lines it printed up to the "ini" line, by their first word. Throws when it ends or
    // prints no such line in time.
    std::map<std::string, std::string> ReadUntilIni() {
        // One deadline covers the whole read, not each call to poll.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(testsupport::kRealProcessMs);
        std::map<std::string, std::string> lines;
        std::string text;
        for (;;) {
            size_t nl;
            // Only complete lines are taken; a partial last line stays in text until more bytes
            // arrive.
            while ((nl = text.find('\n')) != std::string::npos) {
                const std::string line = text.substr(0, nl);
                text.erase(0, nl + 1);
                const size_t space = line.find(' ');
                const std::string key = line.substr(0, space);
                lines[key] = space == std::string::npos ? "" : line.substr(space + 1);
                if (key == "ini")
                    return lines;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            // The exception carries whatever partial text was read, to show how far the child got.
            if (left.count() <= 0)
                throw std::runtime_error("no ini line in time: " + text);
            pollfd readable{m_output, POLLIN, 0};
            // A poll time-out or interruption goes back to the loop, which checks the deadline
            // again before polling.
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(m_output, buffer, sizeof buffer);
            // A read of 0 is end of file: the child closed its output, normally by exiting, before
            // printing the ini line.
            if (got <= 0)
                throw std::runtime_error("the devserver ended: " + text);
            text.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    // m_input is the write end of the child's standard input, and m_output is the read end of its
    // standard output.
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

// A file that cannot be opened inserts nothing, so the result is "".
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The ini is read back only after the program has printed its ini line.
TEST(ServedUpdateHost, WrittenIniReachesAnUpdateListThatOffersNothing) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("service.ini");
    DevserverProgram program({"--data", kTreeDir + "/devserver/data/demo.json", "--settings",
                              kTreeDir + "/common/service.ini", "--update-host", "--write-ini",
                              ini});
    const std::map<std::string, std::string> printed = program.ReadUntilIni();

    const ServiceSettings settings = LoadServiceSettings(plat::fs::Path(plat::Utf8ToWide(ini)));
    // ASSERT stops the test here, so the at() calls below never throw on a missing key.
    ASSERT_EQ(printed.count("update"), 1u);
    ASSERT_EQ(printed.count("update-fallback"), 1u);
    EXPECT_EQ(L"https://" + settings.updateHost, plat::Utf8ToWide(printed.at("update")));
    EXPECT_EQ(L"https://" + settings.updateFallbackHost,
              plat::Utf8ToWide(printed.at("update-fallback")));
    // rfind with position 0 searches only at the start, so it acts as a starts-with test.
    EXPECT_EQ(settings.updateHost.rfind(L"127.0.0.1:", 0), 0u)
        << plat::WideToUtf8(settings.updateHost);
    EXPECT_EQ(settings.updateFallbackHost.rfind(L"127.0.0.1:", 0), 0u);
    // Two different host:port values mean the fallback is a separate listener.
    EXPECT_NE(settings.updateHost, settings.updateFallbackHost);

    // The CA file is named by its full path and lies beside the ini.
    const std::filesystem::path caFile = plat::WideToUtf8(settings.updateCaFile);
    EXPECT_EQ(caFile, dir.path() / "update-ca.pem");
    EXPECT_EQ(ReadWholeFile(caFile).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

    // Both hosts are checked. The file URL in the list always names the primary update host, even
    // in the list served by the fallback.
    for (const std::wstring& host : {settings.updateHost, settings.updateFallbackHost}) {
        SCOPED_TRACE(plat::WideToUtf8(host));
        const devtest::Fetched list =
            devtest::FetchTrusting(L"https://" + host + L"/autoupdate.xml", settings.updateCaFile);
        ASSERT_EQ(list.error, 0u);
        EXPECT_EQ(list.status, 200u);
        EXPECT_NE(list.body.find("<update>"), std::string::npos) << list.body;
        EXPECT_NE(list.body.find("<url>https://" + plat::WideToUtf8(settings.updateHost) +
                                 "/files/</url>"),
                  std::string::npos)
            << list.body;
        EXPECT_EQ(list.body.find("<file"), std::string::npos) << list.body;
    }

    // Another CA is not trusted: the written one is what makes the handshake pass.
    const std::string otherCa = dir.file("other-ca.pem");
    // A freshly made identity carries a different CA; it is written to a file and used as the only
    // trusted CA.
    std::ofstream(otherCa) << devserver::MakeTlsIdentity("Other CA").caPem;
    const devtest::Fetched refused = devtest::FetchTrusting(
        L"https://" + settings.updateHost + L"/autoupdate.xml", plat::Utf8ToWide(otherCa));
    // Any nonzero error passes; which step fails is left to the TLS client.
    EXPECT_NE(refused.error, 0u);
}

// The same run without --update-host must copy the update settings of the base ini unchanged.
TEST(ServedUpdateHost, WithoutTheOptionTheIniKeepsTheGivenUpdateHosts) {
    testsupport::TempDir dir;
    const std::string ini = dir.file("service.ini");
    const std::string base = kTreeDir + "/common/service.ini";
    DevserverProgram program(
        {"--data", kTreeDir + "/devserver/data/demo.json", "--settings", base, "--write-ini", ini});
    const std::map<std::string, std::string> printed = program.ReadUntilIni();

    EXPECT_EQ(printed.count("update"), 0u);
    const ServiceSettings given = LoadServiceSettings(plat::fs::Path(plat::Utf8ToWide(base)));
    const ServiceSettings written = LoadServiceSettings(plat::fs::Path(plat::Utf8ToWide(ini)));
    EXPECT_EQ(written.updateHost, given.updateHost);
    EXPECT_EQ(written.updateFallbackHost, given.updateFallbackHost);
    EXPECT_EQ(written.updateCaFile, given.updateCaFile);
    // No CA file is written beside the ini when the option is absent.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "update-ca.pem"));
}

}  // namespace
