// Resources carried in the program file (FindResource / LoadResource / LockResource /
// SizeofResource role): byte blocks found by type and numeric id.
//
//   plat::res::Resource pbk = plat::res::Find("pbk", 116);
//   if (pbk) write(pbk.data(), pbk.size());
//
// Types compare without regard to ASCII case ("PBK" and "pbk" are one type). A language may
// be named, as the Windows call takes one; it is accepted and ignored. The bytes are exactly
// those of the file the build embedded.
//
// The build turns resource files into generated code (cmake/PlatformResources.cmake) that
// registers each block here when the program starts; nothing else calls Register.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {
namespace res {

// Language of the program's resources (Chinese, PRC); accepted by Find and ignored.
constexpr WORD kLangZhCn = 2052;

// A found resource, or nothing. The bytes stay valid while the object lives.
class Resource {
public:
    Resource() = default;
    Resource(const BYTE* data, size_t size, std::shared_ptr<const std::string> keep = nullptr);

    explicit operator bool() const { return m_found; }
    const BYTE* data() const { return m_data; }
    size_t size() const { return m_size; }
    std::string_view bytes() const {
        return std::string_view(reinterpret_cast<const char*>(m_data), m_size);
    }

private:
    bool m_found = false;
    const BYTE* m_data = nullptr;
    size_t m_size = 0;
    std::shared_ptr<const std::string> m_keep;  // owns test replacement bytes
};

// The resource of that type and id; an empty Resource when there is none.
Resource Find(std::string_view type, DWORD id, WORD language = 0);
Resource Find(std::wstring_view type, DWORD id, WORD language = 0);

// Registers a block (generated code). The bytes must live for the whole process. A second
// registration of the same type and id replaces the first.
void Register(std::string_view type, DWORD id, const BYTE* data, size_t size);

// One entry of a generated resource table.
struct Entry {
    const char* type;
    DWORD id;
    const BYTE* data;
    size_t size;
};

// Registers a table when constructed (a namespace-scope object of the generated code).
class Registrar {
public:
    Registrar(std::initializer_list<Entry> entries);
};

// Test hooks. A replacement (bytes) or a removal (std::nullopt) of one resource holds until
// RestoreForTest of that resource or RestoreAllForTest.
void OverrideForTest(std::string_view type, DWORD id, std::optional<std::string> bytes);
void RestoreForTest(std::string_view type, DWORD id);
void RestoreAllForTest();

}  // namespace res
}  // namespace plat
