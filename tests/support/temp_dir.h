// A temporary folder that is removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Path of a file inside the folder, with a trailing separator for folders.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::string str() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// The names of the entries of a folder, sorted; none when it does not exist.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

// The bytes of a file; "" when it cannot be read.
std::string FileContents(const std::string& path);

}  // namespace testsupport
