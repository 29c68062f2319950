// The simulated world on disk: JSON files in the state folder, read and
// replaced under one lock for the whole folder, so several processes (and
// threads) see one consistent world.
#pragma once

#include <json/json.h>

#include <map>
#include <memory>
#include <string>

#include "platform/src/sim/sim_host.h"

namespace plat {
namespace simstate {

// The state folder with a trailing '/'; created when missing.
std::string StateDir();

// One locked view of the state folder. Files are loaded on first use; Commit
// replaces every changed file atomically. Transactions do not nest (a second
// one on the same thread throws std::logic_error).
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the state folder cannot be used; the world is then empty and
    // nothing is written.
    bool ok() const { return m_lock && m_lock->ok(); }

    // The file's content (an object; empty when the file is missing or not JSON).
    const Json::Value& Get(const std::string& name);
    Json::Value& Edit(const std::string& name);

    // Appends one line to a text file of the folder.
    bool AppendLine(const std::string& name, const std::string& line);
    // Reads a text file of the folder ("" when missing).
    std::string ReadText(const std::string& name);
    // Removes every file of the folder (the lock file stays).
    void RemoveAll();

    // Writes the changed files; false when one could not be written.
    bool Commit();

private:
    struct File {
        Json::Value original;
        Json::Value value;
    };
    File& Load(const std::string& name);

    std::string m_dir;
    std::unique_ptr<simhost::FolderLock> m_lock;
    std::map<std::string, File> m_files;
};

}  // namespace simstate
}  // namespace plat
