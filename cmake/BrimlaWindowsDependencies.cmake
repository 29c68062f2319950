# Third-party libraries of the Windows cross-build, under the names the folders link on Linux
# (PkgConfig::JSONCPP, ZLIB::ZLIB, Boost::headers ...), so their CMakeLists serve both builds.
#
# - zlib: Debian's libz-mingw-w64-dev, linked statically;
# - jsoncpp, pugixml, minizip, freetype, SDL2, SDL2_ttf, SDL2_image, c-ares: static libraries built
#   from Debian's sources by scripts/build-windows-deps into its cache (the prefix it prints);
# - Boost (Asio, System) and websocketpp: header-only, the headers of Debian's Linux packages.

execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows-deps --prefix
                OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(BRIMLA_WINDOWS_DEPS ${deps} CACHE PATH
    "Prefix of the Windows third-party libraries (scripts/build-windows-deps)" FORCE)
if(NOT EXISTS ${deps}/.complete)
  message(FATAL_ERROR "The Windows third-party libraries are not built for this version of "
                      "scripts/build-windows-deps: run scripts/install-deps --windows")
endif()
# The libraries change with the script: configure again then.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/scripts/build-windows-deps ${deps}/.complete)

find_package(Threads REQUIRED)

# brimla_windows_library(<target> <archive> [INCLUDE dirs...] [LINK libs...] [DEFINE defs...])
function(brimla_windows_library target archive)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LINK;DEFINE" ${ARGN})
  if(NOT EXISTS ${archive})
    message(FATAL_ERROR "${archive} missing: run scripts/install-deps --windows")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${archive}
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${ARG_LINK}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINE}")
endfunction()

set(mingw_root /usr/x86_64-w64-mingw32)
brimla_windows_library(ZLIB::ZLIB ${mingw_root}/lib/libz.a INCLUDE ${mingw_root}/include)
brimla_windows_library(PkgConfig::JSONCPP ${deps}/lib/libjsoncpp.a INCLUDE ${deps}/include)
brimla_windows_library(PkgConfig::PUGIXML ${deps}/lib/libpugixml.a INCLUDE ${deps}/include)
brimla_windows_library(PkgConfig::MINIZIP ${deps}/lib/libminizip.a
  INCLUDE ${deps}/include/minizip LINK ZLIB::ZLIB)
# freetype reads gzip-packed fonts through zlib.
brimla_windows_library(brimla_freetype ${deps}/lib/libfreetype.a
  INCLUDE ${deps}/include/freetype2 LINK ZLIB::ZLIB)
# SDL2 without SDL_main: the programs keep their own entry.
brimla_windows_library(brimla_sdl2_core ${deps}/lib/libSDL2.a
  INCLUDE ${deps}/include/SDL2 DEFINE SDL_MAIN_HANDLED
  LINK user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32)
# As on Linux, PkgConfig::SDL2 is SDL2 with SDL2_ttf.
brimla_windows_library(PkgConfig::SDL2 ${deps}/lib/libSDL2_ttf.a
  INCLUDE ${deps}/include/SDL2 LINK brimla_freetype brimla_sdl2_core)
brimla_windows_library(PkgConfig::SDL2_IMAGE ${deps}/lib/libSDL2_image.a
  INCLUDE ${deps}/include/SDL2 LINK brimla_sdl2_core)
# c-ares, with the system DLLs it calls (IP Helper's table and network calls, Winsock).
brimla_windows_library(PkgConfig::CARES ${deps}/lib/libcares.a
  INCLUDE ${deps}/include DEFINE CARES_STATICLIB LINK ws2_32 advapi32 iphlpapi)

# The header-only libraries from Debian's Linux packages: only their folders, never the rest of
# /usr/include, are put on the include path.
set(linux_headers ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${linux_headers})
foreach(dir boost websocketpp)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${linux_headers}/${dir} SYMBOLIC)
endforeach()
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${linux_headers}
  INTERFACE_COMPILE_DEFINITIONS "BOOST_ALL_NO_LIB"
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
# Boost.System is header-only since 1.69.
add_library(Boost::system INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::system PROPERTIES INTERFACE_LINK_LIBRARIES Boost::headers)
