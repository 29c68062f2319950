#include "platform/src/sim/state_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/config.h"
#include "platform/fs.h"

namespace plat {
namespace simstate {
namespace {

constexpr const char kLockName[] = "state.lock";

thread_local bool t_inTransaction = false;

std::string ProgramFolder() {
    return fs::Path(fs::ExeDir()).native();
}

bool ParseJson(const std::string& text, Json::Value* out) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), out, &errors);
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void Complain(const std::string& what) {
    std::fprintf(stderr, "platform simulation: %s\n", what.c_str());
}

}  // namespace

std::string StateDir() {
    std::string dir = Config().simDir;
    if (dir.empty())
        dir = ProgramFolder() + ".platform-sim";
    for (char& c : dir) {
        if (c == '\\')
            c = '/';
    }
    if (dir.back() != '/')
        dir += '/';
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

Transaction::Transaction() {
    if (t_inTransaction)
        throw std::logic_error("nested simulation state transaction");
    t_inTransaction = true;
    m_dir = StateDir();
    const std::string lockPath = m_dir + kLockName;
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        Complain("cannot open " + lockPath + ": " + std::strerror(errno));
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        Complain("cannot lock " + lockPath + ": " + std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return;
    }
}

Transaction::~Transaction() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    t_inTransaction = false;
}

Transaction::File& Transaction::Load(const std::string& name) {
    auto it = m_files.find(name);
    if (it != m_files.end())
        return it->second;
    File file;
    file.original = Json::Value(Json::objectValue);
    if (ok()) {
        std::ifstream in(m_dir + name, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            Json::Value parsed;
            if (ParseJson(text.str(), &parsed) && parsed.isObject()) {
                file.original = parsed;
            } else if (!text.str().empty()) {
                Complain(m_dir + name + " is not a JSON object; starting it afresh");
            }
        }
    }
    file.value = file.original;
    return m_files.emplace(name, std::move(file)).first->second;
}

const Json::Value& Transaction::Get(const std::string& name) {
    return Load(name).value;
}

Json::Value& Transaction::Edit(const std::string& name) {
    return Load(name).value;
}

bool Transaction::AppendLine(const std::string& name, const std::string& line) {
    if (!ok())
        return false;
    const std::string path = m_dir + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, line + "\n");
    ::close(fd);
    return written;
}

std::string Transaction::ReadText(const std::string& name) {
    if (!ok())
        return {};
    std::ifstream in(m_dir + name, std::ios::binary);
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Transaction::RemoveAll() {
    m_files.clear();
    if (!ok())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec)) {
        if (entry.path().filename() == kLockName)
            continue;
        std::error_code removeEc;
        std::filesystem::remove_all(entry.path(), removeEc);
    }
}

bool Transaction::Commit() {
    if (!ok())
        return false;
    bool all = true;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    for (auto& [name, file] : m_files) {
        if (file.value == file.original)
            continue;
        const std::string path = m_dir + name;
        const std::string temp = path + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool written = fd >= 0 && WriteAll(fd, Json::writeString(builder, file.value) + "\n");
        if (fd >= 0 && ::close(fd) != 0)
            written = false;
        if (written && ::rename(temp.c_str(), path.c_str()) == 0) {
            file.original = file.value;
        } else {
            Complain("cannot write " + path + ": " + std::strerror(errno));
            ::unlink(temp.c_str());
            all = false;
        }
    }
    return all;
}

}  // namespace simstate
}  // namespace plat
