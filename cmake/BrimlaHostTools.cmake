# The build-time tools of the Windows cross-build come from a native build of the same sources:
# res-compiler (embedded resources, the named-ID table, images; BRIMLA_RES_COMPILER), the
# IP-location database brimla.dat that ipdb-build makes (BRIMLA_IPDB_FILE) and platform-simctl.
# BRIMLA_HOST_TOOLS_FROM names a configured native tree to take them from (scripts/test uses the
# default preset's, which the Linux build has made already); else they are built as a step of
# this build in a tree of their own beside this one (build/windows-host, configured with
# BRIMLA_HOST_TOOLS=ON).
include(ExternalProject)

set(BRIMLA_HOST_TOOLS_FROM "" CACHE PATH
    "A configured native build tree of these sources whose build-time tools this build uses")
if(BRIMLA_HOST_TOOLS_FROM)
  set(host_dir ${BRIMLA_HOST_TOOLS_FROM})
  if(NOT EXISTS ${host_dir}/CMakeCache.txt)
    message(FATAL_ERROR "BRIMLA_HOST_TOOLS_FROM: ${host_dir} is not a configured build tree")
  endif()
else()
  set(host_dir ${CMAKE_BINARY_DIR}-host)
endif()
set(BRIMLA_RES_COMPILER ${host_dir}/tools/res-compiler/res-compiler)
set(BRIMLA_IPDB_FILE ${host_dir}/res/ipdb/brimla.dat)
# The Linux side of the simulation's state folder, for the tests beside the system doubles.
set(BRIMLA_HOST_SIMCTL ${host_dir}/tools/platform-simctl/platform-simctl)
set(host_targets res-compiler ipdb_demo platform-simctl)

if(BRIMLA_HOST_TOOLS_FROM)
  # Brought up to date in that tree (nothing to do when it is).
  add_custom_target(host_tools
    COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target ${host_targets}
    BYPRODUCTS ${BRIMLA_RES_COMPILER} ${BRIMLA_IPDB_FILE} ${BRIMLA_HOST_SIMCTL}
    USES_TERMINAL VERBATIM)
  return()
endif()

# The native compilers: the first cc and c++ on the path, whatever the cross build uses.
find_program(BRIMLA_HOST_CC NAMES cc gcc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(BRIMLA_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# With the default preset's build type: the same compiles as the native build's, which a
# compiler cache then serves.
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DBRIMLA_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_C_COMPILER=${BRIMLA_HOST_CC} -DCMAKE_CXX_COMPILER=${BRIMLA_HOST_CXX}
             -DBRIMLA_WERROR=${BRIMLA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target ${host_targets}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${BRIMLA_RES_COMPILER} ${BRIMLA_IPDB_FILE} ${BRIMLA_HOST_SIMCTL}
  USES_TERMINAL_BUILD ON)
