# The build-time tools of the Windows cross-build come from a native build of the same sources,
# made as a step of this build (configured with BRIMLA_HOST_TOOLS=ON):
# res-compiler (embedded resources, the named-ID table, images; BRIMLA_RES_COMPILER) and the
# IP-location database brimla.dat that ipdb-build makes (BRIMLA_IPDB_FILE).
include(ExternalProject)

# Beside this build folder (build/windows-host) and with the default preset's build type: the
# same compiles as the native build's, which a compiler cache then serves.
set(host_dir ${CMAKE_BINARY_DIR}-host)
set(BRIMLA_RES_COMPILER ${host_dir}/tools/res-compiler/res-compiler)
set(BRIMLA_IPDB_FILE ${host_dir}/res/ipdb/brimla.dat)
# The Linux side of the simulation's state folder, for the tests beside the system doubles.
set(BRIMLA_HOST_SIMCTL ${host_dir}/tools/platform-simctl/platform-simctl)

# The native compilers: the first cc and c++ on the path, whatever the cross build uses.
find_program(BRIMLA_HOST_CC NAMES cc gcc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(BRIMLA_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)

ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DBRIMLA_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
             -DCMAKE_C_COMPILER=${BRIMLA_HOST_CC} -DCMAKE_CXX_COMPILER=${BRIMLA_HOST_CXX}
             -DBRIMLA_WERROR=${BRIMLA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target res-compiler ipdb_demo platform-simctl
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${BRIMLA_RES_COMPILER} ${BRIMLA_IPDB_FILE} ${BRIMLA_HOST_SIMCTL}
  USES_TERMINAL_BUILD ON)
