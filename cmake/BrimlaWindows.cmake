# Windows cross-build: the platform layer with its Win32 backend and its tests, nothing else.
# GoogleTest is built from Debian's sources (/usr/src/googletest, package googletest).
set(BRIMLA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRIMLA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Unicode Win32 calls, Windows 7 and later.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX
                        WIN32_LEAN_AND_MEAN)

add_subdirectory(platform)
include(WindowsResources)

enable_testing()
add_subdirectory(tests/platform/conformance)

# What scripts/test builds for presets other than the default one.
add_custom_target(test_binaries DEPENDS test_platform)
