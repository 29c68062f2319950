# Third-party libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
# minizip is linked from its static archive: only an update unpacks archives, and a shared
# copy would be mapped and relocated at every start of the program.
pkg_check_modules(MINIZIP REQUIRED minizip)
find_library(MINIZIP_ARCHIVE NAMES libminizip.a HINTS ${MINIZIP_LIBRARY_DIRS} REQUIRED)
add_library(PkgConfig::MINIZIP STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::MINIZIP PROPERTIES
  IMPORTED_LOCATION ${MINIZIP_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${MINIZIP_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
