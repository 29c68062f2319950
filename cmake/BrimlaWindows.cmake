# Windows cross-build: the whole program and the test programs that run under Wine.
#
#   program/brimla.exe   the client, a GUI program (no console) with its icon, version record
#                        and manifest ("requireAdministrator")
#   program/update.exe   the update mover
#   program/brimla.dat   the IP-location database
#
# The third-party libraries come from scripts/build-windows-deps (BrimlaWindowsDependencies),
# the build-time tools from a native build made as a step of this one (BrimlaHostTools).

# GoogleTest is built from Debian's sources (/usr/src/googletest, package googletest).
set(BRIMLA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# (It names its targets GTest::gtest ... as well.)
add_subdirectory(${BRIMLA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Unicode Win32 calls, Windows 7 and later.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX
                        WIN32_LEAN_AND_MEAN)

include(BrimlaWindowsDependencies)
include(BrimlaHostTools)
include(WindowsResources)

set(program_dir ${CMAKE_BINARY_DIR}/program)
foreach(dir platform kit common service tunnel core update res ui/shell ui/infor ui/member mover)
  add_subdirectory(${dir})
endforeach()

set_target_properties(brimla update.exe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${program_dir})
set_target_properties(brimla PROPERTIES WIN32_EXECUTABLE ON)
target_sources(brimla PRIVATE $<TARGET_OBJECTS:program_rc> $<TARGET_OBJECTS:program_manifest_rc>)
set_target_properties(update.exe PROPERTIES OUTPUT_NAME update)

add_custom_command(OUTPUT ${program_dir}/brimla.dat
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BRIMLA_IPDB_FILE} ${program_dir}/brimla.dat
  DEPENDS ${BRIMLA_IPDB_FILE} VERBATIM)
add_custom_target(program_folder ALL DEPENDS ${program_dir}/brimla.dat)
add_dependencies(program_folder brimla update.exe)

enable_testing()
# The test programs run under Wine through tests/windows/wine_test.sh, which keeps ctest's
# output pipe from the processes Wine starts for a test and that outlive it (the desktop).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/tests/windows/wine_test.sh
                                    ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
# What scripts/test builds for presets other than the default one.
add_custom_target(test_binaries DEPENDS program_folder)
add_subdirectory(tests/platform/conformance)
add_dependencies(test_binaries test_platform)
# Test-only doubles of system DLLs (tests/doubles) and the test binaries that use them.
set(BRIMLA_DOUBLES_DIR ${CMAKE_BINARY_DIR}/doubles)
include(BrimlaWindowsTests)
add_subdirectory(tests/doubles)

# The installer (NSIS): scripts/build-installer builds this target.
find_program(BRIMLA_MAKENSIS makensis)
if(BRIMLA_MAKENSIS)
  set(installer ${CMAKE_BINARY_DIR}/brimla-setup-${PROJECT_VERSION}.exe)
  set(installer_script ${PROJECT_SOURCE_DIR}/installer/brimla.nsi)
  # An older makensis fails the build (installer/check-makensis.sh says why).
  add_custom_command(OUTPUT ${installer}
    COMMAND bash ${PROJECT_SOURCE_DIR}/installer/check-makensis.sh ${BRIMLA_MAKENSIS}
    COMMAND ${BRIMLA_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DPROGRAM_DIR=${program_dir} -DSERVICE_INI=${PROJECT_SOURCE_DIR}/common/service.ini
            -DOUTFILE=${installer} ${installer_script}
    DEPENDS ${installer_script} ${PROJECT_SOURCE_DIR}/common/service.ini program_folder
            ${PROJECT_SOURCE_DIR}/installer/check-makensis.sh
            $<TARGET_FILE:brimla> $<TARGET_FILE:update.exe>
            ${program_dir}/brimla.dat
    VERBATIM)
  add_custom_target(installer DEPENDS ${installer})
  add_dependencies(test_binaries installer)
  # Installed, started, refused over the running client, updated through the update road and
  # uninstalled under Wine, which puts back what the client changed on the machine.
  add_test(NAME win32.installer
           COMMAND xvfb-run -a bash ${PROJECT_SOURCE_DIR}/tests/installer/installer_check.sh
                   ${installer} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/installer-check
                   $<TARGET_FILE:channel_relay> $<TARGET_FILE:machine_state>
                   $<TARGET_FILE:stand_in_service>)
  # About eighty Windows programs start under Wine, one after the other, 1-3 s each on a busy
  # 2-core machine (Wine's own processes are kept up between them), and a fresh prefix is made:
  # 4 to 6 minutes there, about 2 when quiet. The limit is what ends a step that never does (an
  # installer, or a holder of a name, that hangs): the test then fails.
  set_tests_properties(win32.installer PROPERTIES TIMEOUT 600)
  # The versions of makensis the build takes and refuses.
  add_test(NAME win32.installer.makensis_version
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/installer/makensis_version_test.sh
                   ${PROJECT_SOURCE_DIR}/installer/check-makensis.sh ${BRIMLA_MAKENSIS})
endif()
