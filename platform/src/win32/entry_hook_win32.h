// Sends every call of a function of this process to another function by writing a jump over
// the first bytes of its code (x86-64). The replaced function is never run while the jump is
// in place, so its first bytes need no copy elsewhere; undoing writes them back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::win32 {

class EntryHook {
public:
    EntryHook() = default;
    ~EntryHook() { Remove(); }
    EntryHook(const EntryHook&) = delete;
    EntryHook& operator=(const EntryHook&) = delete;

    // Redirects `target` (jump stubs in front of it are followed to the code) to
    // `replacement`. False when it is already in place or the code cannot be written.
    bool Install(void* target, void* replacement);
    // Writes the first bytes back, unless other code changed them since.
    void Remove();
    bool Installed() const { return m_at != nullptr; }

    static constexpr size_t kPatchSize = 12;  // mov rax, imm64; jmp rax

private:
    uint8_t* m_at = nullptr;
    uint8_t m_saved[kPatchSize] = {};
    uint8_t m_patch[kPatchSize] = {};
};

}  // namespace plat::win32
