// Resources by "TYPE:name", looked up without regard to ASCII case.
//
// The program's resources are embedded at build time: cmake/EmbedResources.cmake
// turns a folder res/<type>/<name>.<ext> into a generated function that adds
// every file to an SResProviderMem. Tests may add resources from strings.
#pragma once

#include <map>
#include <string>

#include "kit/sstring.h"

namespace SOUI {

class IResProvider {
public:
    virtual ~IResProvider() = default;
    // The bytes of a resource; false when there is none.
    virtual bool GetRes(const SStringW& type, const SStringW& name, std::string* out) const = 0;
    virtual bool HasRes(const SStringW& type, const SStringW& name) const = 0;
};

class SResProviderMem : public IResProvider {
public:
    // Adds (or replaces) a resource.
    void Add(const SStringW& type, const SStringW& name, std::string data);
    // Adds a resource whose type and name are UTF-8 (the generated code's form).
    void AddStatic(const char* type, const char* name, const unsigned char* data, size_t size);

    bool GetRes(const SStringW& type, const SStringW& name, std::string* out) const override;
    bool HasRes(const SStringW& type, const SStringW& name) const override;
    size_t GetCount() const { return m_res.size(); }

private:
    std::map<SStringW, std::string> m_res;  // "type:name" in lower case
};

// Splits "TYPE:name" at its first colon; false when there is none.
bool SplitResKey(const SStringW& key, SStringW* type, SStringW* name);

}  // namespace SOUI
