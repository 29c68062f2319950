// The resource table: blocks registered by the generated code, plus the test replacements.
#include "platform/resources.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/text.h"

namespace plat {
namespace res {
namespace {

using Key = std::pair<std::string, DWORD>;

// Points at bytes registered by the generated code; the table neither copies nor owns them, so
// they must outlive every lookup.
struct Block {
    const BYTE* data = nullptr;
    size_t size = 0;
};

// One mutex guards both maps. Overrides are consulted before blocks, so a test replacement hides a
// registered block without altering it.
struct Table {
    std::mutex mutex;
    std::map<Key, Block> blocks;
    // A replacement's bytes, or null for a removed resource.
    std::map<Key, std::shared_ptr<const std::string>> overrides;
};

// Function-local, so registrations from static initialisers of any file find it built.
Table& GetTable() {
    static Table* table = new Table();  // never destroyed: lookups may run during exit
    return *table;
}

// The type goes through AsciiLower before it is paired with the id, so Find, Register and the
// override calls all build the same key.
Key MakeKey(std::string_view type, DWORD id) {
    return Key(AsciiLower(type), id);
}

}  // namespace

// m_keep holds a test replacement's string alive as long as this Resource lives, because m_data
// points inside it.
Resource::Resource(const BYTE* data, size_t size, std::shared_ptr<const std::string> keep)
    : m_found(true), m_data(data), m_size(size), m_keep(std::move(keep)) {}

// The language is ignored: there is one block per type and id.
Resource Find(std::string_view type, DWORD id, WORD /*language*/) {
    Table& table = GetTable();
    const Key key = MakeKey(type, id);
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto replaced = table.overrides.find(key);
    if (replaced != table.overrides.end()) {
        const std::shared_ptr<const std::string>& bytes = replaced->second;
        // A null override marks a removed resource, which is reported as not found even when a
        // block is registered.
        if (!bytes)
            return Resource();
        // The shared_ptr is passed along, so a later RestoreForTest or new override cannot free
        // bytes a caller is still reading.
        return Resource(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size(), bytes);
    }
    const auto found = table.blocks.find(key);
    if (found == table.blocks.end())
        return Resource();
    return Resource(found->second.data, found->second.size);
}

Resource Find(std::wstring_view type, DWORD id, WORD language) {
    std::string narrow;
    // Any character outside 1..0x7F, NUL included, fails the lookup rather than being mangled by
    // narrowing.
    for (const wchar_t ch : type) {
        if (ch <= 0 || ch > 0x7F)
            return Resource();  // resource types are ASCII names
        narrow += static_cast<char>(ch);
    }
    return Find(std::string_view(narrow), id, language);
}

void Register(std::string_view type, DWORD id, const BYTE* data, size_t size) {
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A second registration of the same key replaces the first.
    table.blocks[MakeKey(type, id)] = Block{data, size};
}

Registrar::Registrar(std::initializer_list<Entry> entries) {
    // Registered in order, so a later duplicate in the list wins.
    for (const Entry& entry : entries)
        Register(entry.type, entry.id, entry.data, entry.size);
}

void OverrideForTest(std::string_view type, DWORD id, std::optional<std::string> bytes) {
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // An empty optional stores null, which Find treats as removal; any existing override for the
    // key is replaced.
    table.overrides[MakeKey(type, id)] =
        bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr;
}

void RestoreForTest(std::string_view type, DWORD id) {
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.overrides.erase(MakeKey(type, id));
}

void RestoreAllForTest() {
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.overrides.clear();
}

}  // namespace res
}  // namespace plat
