// Which sanitizer the build runs under, the same with g++ (which defines __SANITIZE_*__) and
// clang (which answers __has_feature): BRIMLA_ASAN_BUILD, BRIMLA_TSAN_BUILD.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BRIMLA_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIMLA_ASAN_BUILD 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define BRIMLA_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRIMLA_TSAN_BUILD 1
#endif
#endif
