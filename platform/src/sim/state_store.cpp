/*
 * Guards the state folder with a Transaction. Its constructor takes the folder lock, Get and Edit
 * load each named JSON file once into a cache held by the transaction, and Commit writes back only
 * the files whose value differs from what was read. Nothing is written on destruction, so edits
 * made without a Commit are dropped when the lock is released. A thread may hold only one
 * Transaction at a time. When the lock cannot be taken, reads yield empty objects or empty text
 * and writes fail.
 */
#include "platform/src/sim/state_store.h"

#include <cstdio>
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

// Kept per thread, so a nested Transaction throws instead of waiting forever on a folder lock this
// same thread already holds.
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

void Complain(const std::string& what) {
    std::fprintf(stderr, "platform simulation: %s\n", what.c_str());
}

}  // namespace

std::string StateDir() {
    std::string dir = Config().simDir;
    // With no configured folder, the state goes to the program folder's path with ".platform-sim"
    // appended.
    if (dir.empty())
        dir = ProgramFolder() + ".platform-sim";
    // Backslashes become slashes and a trailing slash is added, so file names can be joined by
    // plain concatenation.
    for (char& c : dir) {
        if (c == '\\')
            c = '/';
    }
    if (dir.back() != '/')
        dir += '/';
    std::error_code ec;
    // Errors are ignored here; they show up when the lock file cannot be opened.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

Transaction::Transaction() {
    if (t_inTransaction)
        throw std::logic_error("nested simulation state transaction");
    t_inTransaction = true;
    m_dir = StateDir();
    m_lock = std::make_unique<simhost::FolderLock>(m_dir + kLockName);
    if (!m_lock->ok())
        Complain(m_lock->error());
}

Transaction::~Transaction() {
    // The lock is released before the flag is cleared, so this thread can start a new transaction
    // only once the folder is free.
    m_lock.reset();
    t_inTransaction = false;
}

Transaction::File& Transaction::Load(const std::string& name) {
    auto it = m_files.find(name);
    if (it != m_files.end())
        return it->second;
    File file;
    file.original = Json::Value(Json::objectValue);
    // A missing file, or one that is not a JSON object, loads as an empty object; only a non-empty
    // file that does not parse as an object is reported.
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
    // value is the working copy handed out by Get and Edit, while original stays as it was read so
    // Commit can tell which files changed.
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
    // Appends at once, outside Commit, so the line stays even when the transaction is never
    // committed.
    return simhost::AppendToFile(m_dir + name, line + "\n");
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
    // The cache is dropped so a later Commit cannot write removed files back; the lock file is
    // kept because the lock held on it is what keeps other processes out.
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
        // Unchanged files are skipped, so a transaction that only read writes nothing.
        if (file.value == file.original)
            continue;
        const std::string path = m_dir + name;
        std::string error;
        if (simhost::PutFile(path, Json::writeString(builder, file.value) + "\n", &error)) {
            // After a successful write the file counts as unchanged, so a second Commit does not
            // write it again; a failed file does not stop the others, but it makes the result
            // false.
            file.original = file.value;
        } else {
            Complain("cannot write " + path + ": " + error);
            all = false;
        }
    }
    return all;
}

}  // namespace simstate
}  // namespace plat
