// Resources by "TYPE:name", looked up without regard to ASCII case.
//
// The program's resources are embedded at build time: cmake/EmbedResources.cmake
// turns a folder res/<type>/<name>.<ext> into a generated function that adds
// every file to an SResProviderMem. Tests may add resources from strings.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "kit/sstring.h"

namespace SOUI {

class IResProvider {
public:
    virtual ~IResProvider() = default;
    // The bytes of a resource; false when there is none.
    virtual bool GetRes(const SStringW& type, const SStringW& name, std::string* out) const = 0;
    virtual bool HasRes(const SStringW& type, const SStringW& name) const = 0;
    // The bytes of a resource built into the program, which stay as they are while it runs,
    // without a copy; false when there is none or it is not built in.
    virtual bool GetBuiltInRes(const SStringW& /*type*/, const SStringW& /*name*/,
                               std::string_view* /*out*/) const {
        return false;
    }
};

class SResProviderMem : public IResProvider {
public:
    // Adds (or replaces) a resource.
    void Add(const SStringW& type, const SStringW& name, std::string data);
    // Adds a resource built into the program (the generated code's form: type and name in
    // UTF-8, bytes that stay while the program runs); the bytes are not copied.
    void AddStatic(const char* type, const char* name, const unsigned char* data, size_t size);

    bool GetRes(const SStringW& type, const SStringW& name, std::string* out) const override;
    bool HasRes(const SStringW& type, const SStringW& name) const override;
    bool GetBuiltInRes(const SStringW& type, const SStringW& name,
                       std::string_view* out) const override;
    size_t GetCount() const { return m_res.size(); }

private:
    struct Res {
        std::string added;       // a resource added as a string
        std::string_view built;  // or one built into the program
        bool builtIn = false;
    };
    std::map<SStringW, Res> m_res;  // "type:name" in lower case
};

// Splits "TYPE:name" at its first colon; false when there is none.
bool SplitResKey(const SStringW& key, SStringW* type, SStringW* name);

}  // namespace SOUI
