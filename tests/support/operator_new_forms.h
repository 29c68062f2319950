// The replaceable forms of operator new and delete without alignment, for a test binary that
// counts or refuses its allocations with an operator new of its own. Exactly one file of such a
// binary includes this (it defines the forms) and defines the two functions they go through:
//   testsupport::replaced_new::Allocate  a block of `size` bytes; std::bad_alloc when refused
//   testsupport::replaced_new::Release   frees a block of Allocate (null does nothing)
// Every form goes through the two, so that what one allocates the matching one frees (a
// sanitizer's runtime has forms of its own otherwise).
#pragma once

#include <cstddef>
#include <new>

namespace testsupport::replaced_new {

void* Allocate(std::size_t size);
void Release(void* block) noexcept;

}  // namespace testsupport::replaced_new

void* operator new(std::size_t size) {
    return testsupport::replaced_new::Allocate(size);
}
void* operator new[](std::size_t size) {
    return testsupport::replaced_new::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::replaced_new::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return testsupport::replaced_new::Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    testsupport::replaced_new::Release(block);
}
void operator delete[](void* block) noexcept {
    testsupport::replaced_new::Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    testsupport::replaced_new::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    testsupport::replaced_new::Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    testsupport::replaced_new::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    testsupport::replaced_new::Release(block);
}
