# brimla_library(NAME <target> SOURCES_DIR <dir> [PUBLIC_INCLUDE <dir>] [DEPS ...])
# One static library per folder; sources are picked up from the folder's tree. On Linux its
# sources build in batches (brimla_unity).
function(brimla_library)
  cmake_parse_arguments(ARG "" "NAME;SOURCES_DIR;PUBLIC_INCLUDE" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp ${ARG_SOURCES_DIR}/*.c)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    message(STATUS "${ARG_NAME}: no sources yet, skipped")
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${srcs})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${ARG_NAME} PUBLIC ${ARG_PUBLIC_INCLUDE})
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  brimla_unity(${ARG_NAME})
  if(WIN32)
    # Files of the Win32 backend see <windows.h>, whose types clash with the kit's own: they
    # build on their own.
    foreach(src ${srcs})
      if(src MATCHES "_win32\\.cpp$")
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# brimla_add_test_binary(<target>)
# Adds a program that ctest runs to "test_binaries": what builds that only run the tests (the
# sanitizer builds) build.
function(brimla_add_test_binary target)
  if(NOT TARGET test_binaries)
    add_custom_target(test_binaries)
  endif()
  add_dependencies(test_binaries ${target})
endfunction()

# brimla_test(NAME <binary> SOURCES_DIR <dir> DEPS ...)
# One GoogleTest binary per folder; every test case becomes a ctest test, or, in the sanitizer
# builds, every share of BRIMLA_TEST_SHARES of them.
set(BRIMLA_TEST_SHARES 4 CACHE STRING "Processes a test binary's tests run in, in the sanitizer builds")
function(brimla_test)
  cmake_parse_arguments(ARG "" "NAME;SOURCES_DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${ARG_NAME} ${srcs} ${PROJECT_SOURCE_DIR}/tests/loopback_direct.cpp)
  brimla_test_code(${ARG_NAME})
  brimla_add_test_binary(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The build-time tools are this tree's, or those of the tree it takes its resources from.
  set(tools_dir ${PROJECT_BINARY_DIR})
  if(BRIMLA_GENERATED_FROM)
    set(tools_dir ${BRIMLA_GENERATED_FROM})
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE BRIMLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                 BRIMLA_BINARY_DIR="${PROJECT_BINARY_DIR}"
                                                 BRIMLA_TOOLS_DIR="${tools_dir}")
  # Desktop settings the platform writes (autostart entries) stay in the build tree, never the
  # real home.
  set(environment XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config)
  if(BRIMLA_SANITIZE)
    # A sanitized process takes a good part of a second to start and to look for leaks at its
    # end: the sanitizer builds run each binary's tests in a few shares, a process each.
    math(EXPR last "${BRIMLA_TEST_SHARES} - 1")
    foreach(share RANGE ${last})
      add_test(NAME ${ARG_NAME}.share${share}
               COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gtest_shard.sh $<TARGET_FILE:${ARG_NAME}>
                       ${share} ${BRIMLA_TEST_SHARES})
      # The longest share takes some three and a half minutes on two busy cores.
      set_tests_properties(${ARG_NAME}.share${share} PROPERTIES TIMEOUT 900
                           ENVIRONMENT ${environment})
    endforeach()
  else()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT ${environment})
  endif()
endfunction()

# brimla_lean_debug_info(<target>)
# Line tables only as debug information in the builds that carry it: enough for backtraces and
# sanitizer reports, and about half the compile time of full debug information.
function(brimla_lean_debug_info target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endfunction()

# brimla_test_optimization(<target>)
# Code that only tests run is not optimized: it compiles in about half the time, while the
# product code the tests check keeps the build's own level.
function(brimla_test_optimization target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# brimla_unity(<target>)
# Compiles the target's sources in batches, each batch one translation unit: the headers they
# share are read and their templates made once a batch. Names at file scope (in anonymous
# namespaces too) must then differ between the files of a folder. BRIMLA_UNITY=OFF builds file
# by file.
option(BRIMLA_UNITY "Build libraries and test code in batches of sources (unity builds)" ON)
# Larger batches read the shared headers (and the tests' precompiled one) fewer times.
set(BRIMLA_UNITY_BATCH 16 CACHE STRING "Sources a batch of a unity build holds at most")
function(brimla_unity target)
  if(BRIMLA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${BRIMLA_UNITY_BATCH})
  endif()
endfunction()

# brimla_test_code(<target>)
# Code that only tests run (test binaries, their fixtures): GoogleTest and the common standard
# headers precompiled once for all of them, lean debug information, no optimization, and unity
# builds.
function(brimla_test_code target)
  if(NOT TARGET brimla_test_pch)
    set(src ${PROJECT_BINARY_DIR}/brimla_test_pch.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Carries the precompiled headers of the test code.\n")
    endif()
    add_library(brimla_test_pch OBJECT ${src})
    target_link_libraries(brimla_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_precompile_headers(brimla_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional>
      <map> <memory> <mutex> <optional> <sstream> <string> <thread> <utility> <vector>)
    target_compile_definitions(brimla_test_pch PRIVATE _REENTRANT)
    # ccache takes a clang precompiled header only without its timestamp.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(brimla_test_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    brimla_lean_debug_info(brimla_test_pch)
    brimla_test_optimization(brimla_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM brimla_test_pch)
  # The precompiled headers fit only where the same macros are set; SDL's flags set this one.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  brimla_lean_debug_info(${target})
  brimla_test_optimization(${target})
  brimla_unity(${target})
endfunction()

# brimla_own_operator_new(<target>)
# For a program with an operator new of its own (tests/support/operator_new_forms.h). clang
# links ThreadSanitizer's runtime whole, its operator new included, so the program's own
# would be defined twice: there the runtime is linked without its C++ part, whose only content
# is that operator new (the program's goes through malloc, which the runtime still watches).
function(brimla_own_operator_new target)
  if(BRIMLA_SANITIZE STREQUAL "tsan" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(runtime ${BRIMLA_CLANG_RUNTIME_DIR}/libclang_rt.tsan-${CMAKE_SYSTEM_PROCESSOR}.a)
    target_link_options(${target} PRIVATE -fno-sanitize-link-runtime
      LINKER:--whole-archive ${runtime} LINKER:--no-whole-archive
      LINKER:--dynamic-list=${runtime}.syms)
    target_link_libraries(${target} PRIVATE pthread rt m dl)
  endif()
endfunction()
