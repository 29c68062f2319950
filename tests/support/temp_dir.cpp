/*
 * Makes a uniquely named folder under the system temporary directory and removes it, with
 * everything in it, on destruction. The constructor either sets the path of a new folder or
 * throws. FileNames and FileContents read back what tests leave there.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when the folder did not exist.
    std::random_device random;
    // create_directory gives false for an existing path, so a name clash just draws another
    // number. After 100 clashes or errors the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path =
            std::filesystem::temp_directory_path() / ("brimla-test-" + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) {
            m_path = path.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
#else
    // mkdtemp replaces the XXXXXX in place, which is why the template is a mutable string and then
    // becomes the path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "brimla-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
#endif
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    }
    // Sorting removes the dependence on the directory iteration order, so tests can compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace testsupport
