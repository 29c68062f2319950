#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstring>

#include "platform/src/win32/entry_hook_win32.h"

namespace plat::win32 {
namespace {

int32_t Read32(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Skips the no-operation padding an import stub may begin with (lea rsp,[rsp+0], nop).
const uint8_t* SkipPadding(const uint8_t* code) {
    static const uint8_t kLongLea[] = {0x48, 0x8D, 0xA4, 0x24, 0x00, 0x00, 0x00, 0x00};
    static const uint8_t kShortLea[] = {0x48, 0x8D, 0x64, 0x24, 0x00};
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(code, kLongLea, sizeof kLongLea) == 0)
            code += sizeof kLongLea;
        else if (std::memcmp(code, kShortLea, sizeof kShortLea) == 0)
            code += sizeof kShortLea;
        else if (code[0] == 0x66 && code[1] == 0x90)
            code += 2;
        else if (code[0] == 0x90)
            code += 1;
        else
            break;
    }
    return code;
}

// The target of the jump at `code`, or null when it is no jump.
uint8_t* JumpTarget(const uint8_t* code) {
    void* target = nullptr;
    if (code[0] == 0xFF && code[1] == 0x25) {  // jmp [rip+disp32]
        std::memcpy(&target, code + 6 + Read32(code + 2), sizeof target);
    } else if (code[0] == 0x48 && code[1] == 0xFF && code[2] == 0x25) {  // rex.w jmp [rip+disp32]
        std::memcpy(&target, code + 7 + Read32(code + 3), sizeof target);
    } else if (code[0] == 0xE9) {  // jmp rel32
        target = const_cast<uint8_t*>(code + 5 + Read32(code + 1));
    } else if (code[0] == 0xEB) {  // jmp rel8
        target = const_cast<uint8_t*>(code + 2 + static_cast<int8_t>(code[1]));
    }
    return static_cast<uint8_t*>(target);
}

// Follows the jump stubs an export may be (an import thunk, a forwarding jump) to the
// function's own code.
uint8_t* FollowJumps(uint8_t* code) {
    for (int hops = 0; hops < 4; ++hops) {
        uint8_t* next = JumpTarget(SkipPadding(code));
        if (!next)
            break;
        code = next;
    }
    return code;
}

bool WriteCode(uint8_t* at, const uint8_t* bytes, size_t size) {
    ::DWORD old = 0;
    if (!::VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &old))
        return false;
    std::memcpy(at, bytes, size);
    ::DWORD ignored = 0;
    ::VirtualProtect(at, size, old, &ignored);
    ::FlushInstructionCache(::GetCurrentProcess(), at, size);
    return true;
}

}  // namespace

bool EntryHook::Install(void* target, void* replacement) {
#if defined(__x86_64__)
    if (m_at || !target || !replacement)
        return false;
    uint8_t* at = FollowJumps(static_cast<uint8_t*>(target));
    m_patch[0] = 0x48;  // mov rax, imm64 (rax carries no argument)
    m_patch[1] = 0xB8;
    std::memcpy(m_patch + 2, &replacement, sizeof replacement);
    m_patch[10] = 0xFF;  // jmp rax
    m_patch[11] = 0xE0;
    std::memcpy(m_saved, at, kPatchSize);
    if (!WriteCode(at, m_patch, kPatchSize))
        return false;
    m_at = at;
    return true;
#else
    (void)target;
    (void)replacement;
    return false;
#endif
}

void EntryHook::Remove() {
    if (!m_at)
        return;
    if (std::memcmp(m_at, m_patch, kPatchSize) == 0)
        WriteCode(m_at, m_saved, kPatchSize);
    m_at = nullptr;
}

}  // namespace plat::win32
