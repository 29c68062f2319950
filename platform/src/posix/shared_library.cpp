/*
 * Opens the file with every symbol bound at once and kept out of the global namespace; the first
 * failure, of the open or of a lookup, is the one Error keeps.
 */
#include "platform/src/posix/shared_library.h"

#include <dlfcn.h>

namespace plat {

SharedLibrary::SharedLibrary(const std::string& file) : m_file(file) {
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = "cannot load " + file + ": " + (why ? why : "unknown reason");
    }
}

void* SharedLibrary::Find(const char* name) {
    if (!m_handle)
        return nullptr;
    void* address = dlsym(m_handle, name);
    if (!address && m_error.empty())
        m_error = "cannot load " + m_file + ": it lacks " + name;
    return address;
}

}  // namespace plat
