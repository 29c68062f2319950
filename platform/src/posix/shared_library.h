// A shared library opened at run time (dlopen) and never closed: its calls may still run on
// threads left to finish. Callers resolve the calls they need into typed pointers:
//
//   plat::SharedLibrary library("libz.so.1");
//   library.Resolve(api.inflate, "inflate");
//   if (!library.Ok()) ... library.Error() says which file and why
#pragma once

#include <string>
#include <type_traits>

namespace plat {

class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& file);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Sets the pointer to the named call; a missing one makes the library fail.
    template <typename Call>
    void Resolve(Call& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<Call>>(Find(name));
    }

    // True when the file was opened and every call resolved so far was found.
    bool Ok() const { return m_error.empty(); }
    // Why not: names the file and the loader's reason or the missing call.
    const std::string& Error() const { return m_error; }

private:
    void* Find(const char* name);

    std::string m_file;
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace plat
