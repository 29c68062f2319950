# The unit tests that run under Wine: the test folders whose code needs neither the platform
# simulation nor POSIX, each as on Linux but without the files listed below. One ctest entry per
# binary (Wine starts in seconds, not milliseconds). The conformance tables of the platform layer
# are tests/platform/conformance. The service double is the native devserver program of the
# default build (BRIMLA_NATIVE_DEVSERVER), which the tests start outside Wine
# (tests/support/devserver_process.h).

# The demo IP-location database where the tests look for it (as on Linux).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/res/ipdb/brimla.dat
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BRIMLA_IPDB_FILE}
          ${CMAKE_BINARY_DIR}/res/ipdb/brimla.dat
  DEPENDS ${BRIMLA_IPDB_FILE} VERBATIM)
add_custom_target(ipdb_demo DEPENDS ${CMAKE_BINARY_DIR}/res/ipdb/brimla.dat)
add_dependencies(test_binaries ipdb_demo)

set(BRIMLA_NATIVE_DEVSERVER ${PROJECT_SOURCE_DIR}/build/default/devserver/devserver
    CACHE FILEPATH "The native devserver program the tests under Wine start")

# With the precompiled header, GCC 12 at -O3 reports mingw's inline wmemcpy of every short
# std::wstring as out of bounds (a false positive inside the system header).
function(brimla_windows_test_warnings target)
  target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread
                                            -Wno-stringop-overflow)
endfunction()

# Shared fixtures, with the devserver as a program outside the test process: the request and
# form types of the devserver, not the server.
add_library(test_support STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/temp_dir.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gif_bytes.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/own_arguments.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/sim_doubles.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/child_wait.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/thread_cpu.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/thread_priority.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/devserver_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/probe_responder_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ping_group.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/update_host_process.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/update_host_settings.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/stand_in_mover.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/demo_data_set.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/remote_push.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/silent_listener.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/dns_double.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/environment.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/thread_start_failure.cpp
  ${PROJECT_SOURCE_DIR}/devserver/data_set.cpp
  ${PROJECT_SOURCE_DIR}/devserver/data_set_writer.cpp
  ${PROJECT_SOURCE_DIR}/devserver/form.cpp
  ${PROJECT_SOURCE_DIR}/devserver/push_messages.cpp
  ${PROJECT_SOURCE_DIR}/devserver/http_message.cpp)
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_support PUBLIC common platform GTest::gtest GTest::gmock
                                          PkgConfig::JSONCPP)
target_compile_definitions(test_support PRIVATE BRIMLA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
                                                BRIMLA_BINARY_DIR="Z:${PROJECT_BINARY_DIR}")
brimla_test_code(test_support)
brimla_windows_test_warnings(test_support)
# Files with <windows.h> build alone: its DWORD is not plat::DWORD.
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/sim_doubles.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/child_wait.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/thread_cpu.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/thread_priority.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/devserver_process.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/update_host_process.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/remote_push.cpp
                            ${PROJECT_SOURCE_DIR}/tests/support/silent_listener.cpp
                            TARGET_DIRECTORY test_support PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The movers the update tests hand over to (tests/support/stand_in_mover.h).
add_executable(stand_in_mover ${PROJECT_SOURCE_DIR}/tests/windows/stand_in_mover.cpp)
set_target_properties(stand_in_mover PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(test_support stand_in_mover)

# The controller's harness, with the simulation's control calls (RAS and routes through the
# system DLL doubles).
add_library(test_core_support STATIC ${PROJECT_SOURCE_DIR}/tests/support/core_harness.cpp)
target_link_libraries(test_core_support PUBLIC test_support core platform_sim_state)
brimla_test_code(test_core_support)
brimla_windows_test_warnings(test_core_support)

# Golden screenshots and the program's windows on the kit (SDL's offscreen driver), for the
# window tests.
add_library(test_golden STATIC ${PROJECT_SOURCE_DIR}/tests/golden/golden_image.cpp)
target_include_directories(test_golden PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_golden PUBLIC kit_sdl GTest::gtest)
target_compile_definitions(test_golden PRIVATE BRIMLA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
                                               BRIMLA_BINARY_DIR="Z:${PROJECT_BINARY_DIR}")
brimla_test_code(test_golden)
brimla_windows_test_warnings(test_golden)
add_library(test_window STATIC ${PROJECT_SOURCE_DIR}/tests/window_support/window_kit.cpp)
target_link_libraries(test_window PUBLIC test_core_support test_golden ui_shell kit_sdl)
brimla_test_code(test_window)
brimla_windows_test_warnings(test_window)

# Files left out under Wine, by folder, each with the reason.
set(windows_skip_qr
  qr_round_trip_test.cpp  # reads the symbols back with zbarimg, a Linux program
  zbar_reader.cpp)
set(windows_skip_kit
  # window calls between processes: on Windows they reach the real window SDL made for the kit
  # window, and the unit tests under Wine run without a display (SDL's offscreen driver)
  kit_remote_window_test.cpp)
set(windows_skip_kit_sdl
  # X11 itself: its error handler, stacking without a window manager, real input through XTest
  # (xdotool); the files' other X11 tests are left out by the code itself
  sdl_x11_errors_test.cpp sdl_owned_stacking_test.cpp sdl_real_click_test.cpp
  sdl_real_edit_test.cpp
  # the channel's Unix socket and its folder's access rights (on Windows a named pipe, which the
  # roads under Wine speak through)
  sdl_driver_channel_test.cpp)
set(windows_skip_common
  crash_guard_test.cpp      # crashes a child process through POSIX signals and limits
  machine_info_test.cpp     # the machine identity from the platform simulation
  md5_test.cpp              # compares with OpenSSL's MD5 (the digest code is the same on both)
  process_capture_test.cpp  # runs /bin/sh (the Win32 call has its conformance table)
  ipdb_build_test.cpp)      # runs the native ipdb-build tool
set(windows_skip_service
  crash_reporter_test.cpp)  # crashes a child process with POSIX limits (setrlimit)
# (tests/update: the update host is the devserver program's, tests/support/update_host_fixture.h;
# the download through the system's proxy is built on Linux only: there the environment names
# the proxy, on Windows WinHTTP's setting does.)
set(windows_skip_tunnel
  # the simulated registry, services, certificate store and system commands: under Wine these
  # are Wine's own (their conformance tables cover them), not the simulation these tests read
  # (the record of what the client changes is checked under Wine by the installer check)
  cert_install_test.cpp prohibit_ipsec_test.cpp restore_record_test.cpp
  service_control_test.cpp system_commands_test.cpp)
set(windows_skip_shell
  # start this binary again as children on the platform simulation's set-up (its state folder
  # and single-instance lock files, a crash without a core file through setrlimit)
  app_entry_test.cpp
  # the handed-over client is this binary started again on the platform simulation's set-up,
  # as above (its state folder and single-instance lock file), whose route overlay file the
  # mover copies
  login_handover_test.cpp
  main_tray_x11_test.cpp  # the tray icon on X11 through Xvfb and a stand-in tray manager
  resources_named_id_test.cpp)  # runs the res-compiler build tool (native) through the shell
set(windows_skip_core
  service_pid_test.cpp)  # the simulated services (under Wine they are Wine's own)

# Single tests left out under Wine, by folder (a gtest filter), each with the reason:
# - the link's opener is a shell script here; on Windows the link would open the real browser;
# - the leftover-connection cleanup checks the simulated system commands it did not run;
# - Wine's profile writer drops the blank lines of the phonebook template when the node's
#   address goes in (Windows edits the one line); the dial itself is checked by the others;
# - centring on the work area expects the Linux configuration's simulated 1920x1080 desktop;
# - Wine's WinHTTP names a dropped or refused connection an invalid reply (12152), where
#   Windows (and the platform's own client) say terminated (12030) or not established (12029);
# - the repair and start-up tests that read the simulated registry, services, certificate store
#   and system commands (under Wine these are Wine's own), as the tunnel files above;
# - the diagnostics page's service states (and its golden) read the simulated services, as
#   above;
# - the restart test's program is a shell script;
# - file names are case-blind on Windows: "LOG-" and "log-" of one day name one file;
# - a file held open without delete sharing: Wine (as Windows) refuses to replace it with
#   access denied (5), where the platform's Linux layer says sharing violation (32), which the
#   mover's replacement test reads in the text it expects.
set(windows_filter_core
  "-Repair.NetworkRepair*:Repair.SilentRepairStartsTheFiveTunnelServices:Repair.CertificateInstallOutcomes:Startup.StartSetsTheIpSecSwitch:ExitTest.RestartStartsTheProgramWithChangeAndEnds:Startup.LogCleanUpKeepsFiveDaysAndDumps:UpdateRoad.AMoverThatCannotBePutInPlaceEndsTheUpdate")
set(windows_filter_infor
  "-Diagnostics.ServiceStatesInTheFixedOrder:Diagnostics.RepairReplacesTheStatesWithItsLines:Goldens.ServicesPage")
# - shell: start with Windows is a log-on task there, whose trigger, principal and command
#   Wine's task scheduler drops (the Autostart conformance table checks the calls under Wine),
#   and the desktop user's token is Wine's, not the simulation's the tests set;
# - the notice pop-up and the stop prompt are placed by the Linux configuration's simulated
#   desktop and work area, as the kit's centring test;
# - the kit's message box wraps its text one character earlier under Wine (the fallback font
#   of the characters the UI font lacks is another one without fontconfig);
# - the address box's goldens: a web address is a long line of Latin letters, which the Windows
#   build's text engine places a pixel apart from the Linux one's after a few letters (the smoke
#   road compares the box under Wine with its golden, as every window there);
# - the switch-user test's program is a shell script, as the restart test above.
set(windows_filter_shell
  "-MainCommands.StartWithWindowsShowsWhatTheSystemHolds:MainCommands.StartWithWindowsOnlyForADesktopUserWhoCanElevate:MainCommands.StartWithWindowsOnlyForTheInstalledProgram:NoticePopUp.SlidesUpInTheCornerAndUpdatesInPlace:BoxesTest.StopPromptSitsAtTheMainWindowsCornerAndAnswers:BoxesTest.KitMessageBoxSpeaksTheProgramsLanguage:BoxesTest.GoldenUrlBoxes:MainCommands.SwitchUserStartsTheProgramAgainWithChange")
set(windows_filter_tunnel
  "-ProxyManage.LeftoverConnectionsOfOursAreSweptOthersKept:TunnelClasses.ConnectDialsTheNodeAddressAndFindsTheAdapter")
# - common: on Windows CP_ACP and CP_OEMCP are the system's code pages, which a test's
#   configuration does not set (the conformance tables run once more in an English locale for
#   a system whose code pages are not 936).
set(windows_filter_common "-CodePages.DifferentPagesLoseWhatTheOemPageCannotHold")
# - service: Wine's C runtime takes the zone of a TZ value but no summer time (Windows applies
#   the US rules to "EST5EDT"), and the system's zone under Wine is the Linux process's at its
#   start: the summer-time check of the local-time test cannot be set up from within a test.
set(windows_filter_service
  "-Transport.StepErrorTexts:DateTime.FollowsTheLocalTimeZone")
# - kit_sdl: the clipboard while the display holds it is the simulation's (refusing access
#   while no display holds it), under Wine Wine's own; the fixed work area as the kit's
#   centring test; the characters the UI font lacks are drawn from fonts fontconfig finds on
#   Linux, which Wine's prefix does not have; the test layout's bold title comes out a shade
#   apart at glyph edges under Wine (410 of 38,400 pixels), against the golden image made on
#   Linux (the program's own windows match theirs).
set(windows_filter_kit_sdl
  "-SdlTest.AHandedOverDisplayHoldsThePlatformsClipboardAndWorkArea:SdlTest.TestLayoutMatchesTheGoldenImage:SdlTest.OffscreenTheWorkAreaIsFixed:WorkArea.WithoutAnApplicationItIsTheFixedOne:TextFallback.CharactersTheFontLacksDrawFromAnInstalledFont")
set(windows_filter_kit
  "-ControlsTest.ALinkReachesTheSystemsOpenerWithOnlyWebAddresses:ControlsTest.AShellThatDoesNotAnswerHoldsNeitherTheClickNorTheWindow:KitTest.CenteringOnAVisibleOwner")

set(tests_qr qr)
set(tests_kit kit_strings kit)
set(tests_kit_sdl kit_sdl kit test_golden)
set(tests_common common)
set(tests_service service)
set(tests_update update)
set(tests_mover mover_lib)
# RAS and routes through the system DLL doubles, which the binaries sit beside; the control
# calls of the simulation come from its state library.
set(tests_tunnel tunnel platform_sim_state)
set(windows_doubles_tunnel ON)
set(tests_core core test_core_support)
set(windows_doubles_core ON)
set(tests_infor ui_infor test_window)
set(windows_doubles_infor ON)
set(tests_member ui_member ui_infor test_window)
set(windows_doubles_member ON)
# The GIF resource tests read the frames through SDL_image themselves.
set(tests_shell ui_shell test_window PkgConfig::SDL2_IMAGE)
set(windows_doubles_shell ON)

set(windows_test_env
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;LC_ALL=zh_CN.UTF-8")
set(windows_doubles_env
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=\\;rasapi32,iphlpapi=n;LC_ALL=zh_CN.UTF-8")
foreach(folder qr kit kit_sdl common service update mover tunnel core infor member shell)
  set(dir ${PROJECT_SOURCE_DIR}/tests/${folder})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(skip ${windows_skip_${folder}})
    list(REMOVE_ITEM srcs ${dir}/${skip})
  endforeach()
  if(NOT srcs)
    continue()
  endif()
  add_executable(test_${folder} ${srcs})
  # Test files that see <windows.h> (*_win32.cpp, or one that includes a header of the system's
  # that brings it) build on their own, as the libraries' do: its types clash with the layer's
  # and the kit's.
  foreach(src ${srcs})
    file(STRINGS ${src} windows_includes REGEX
         "^#include <(windows|winsock2|ws2tcpip|iphlpapi|aclapi|ras|shellapi|winioctl|tlhelp32|sddl|wincrypt|winhttp|wininet|shlobj|objbase)\\.h>")
    if(src MATCHES "_win32\\.cpp$" OR windows_includes)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  brimla_test_code(test_${folder})
  brimla_windows_test_warnings(test_${folder})
  target_link_libraries(test_${folder} PRIVATE ${tests_${folder}} test_support GTest::gtest
                                               GTest::gmock GTest::gtest_main)
  # The folders as Wine shows them (drive Z: is the root of the Linux file system).
  target_compile_definitions(test_${folder} PRIVATE BRIMLA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
                                                    BRIMLA_BINARY_DIR="Z:${PROJECT_BINARY_DIR}")
  set(filter "")
  if(windows_filter_${folder})
    set(filter --gtest_filter=${windows_filter_${folder}})
  endif()
  add_test(NAME win32.test_${folder} COMMAND test_${folder} ${filter})
  set_tests_properties(win32.test_${folder} PROPERTIES TIMEOUT 300
                       ENVIRONMENT "${windows_test_env};BRIMLA_DEVSERVER=${BRIMLA_NATIVE_DEVSERVER}")
  if(windows_doubles_${folder})
    set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BRIMLA_DOUBLES_DIR})
    add_dependencies(test_${folder} system_doubles)
    set_tests_properties(win32.test_${folder} PROPERTIES
                         ENVIRONMENT "${windows_doubles_env};BRIMLA_DEVSERVER=${BRIMLA_NATIVE_DEVSERVER}")
  endif()
  add_dependencies(test_binaries test_${folder})
endforeach()
# The saved accounts on a system whose code pages are not 936, in the English prefix of the
# platform's code-page tables (win32.CodePages.en_US, tests/platform/conformance): 1252 and 437.
add_test(NAME win32.CodePages.en_US.accounts
         COMMAND test_core --gtest_filter=SavedAccounts.*TheSystemsCodePage*)
set_tests_properties(win32.CodePages.en_US.accounts PROPERTIES TIMEOUT 300
  RESOURCE_LOCK wineprefix_en_US ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-en_US;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=\\;rasapi32,iphlpapi=n;LC_ALL=en_US.UTF-8;BRIMLA_DEVSERVER=${BRIMLA_NATIVE_DEVSERVER}")

# Windows' notification area beside the kit's windows: its test speaks Win32 alone.
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/kit_sdl/notify_area_win32_test.cpp
                            TARGET_DIRECTORY test_kit_sdl PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The notification area needs a taskbar, which the unit tests above (run without an X display)
# lack: its test runs again on a display of its own, in a prefix of its own.
add_test(NAME win32.tray
         COMMAND xvfb-run -a bash ${PROJECT_SOURCE_DIR}/tests/windows/wine_on_display.sh
                 ${CMAKE_BINARY_DIR}/display-prefix ${BRIMLA_WINE} $<TARGET_FILE:test_kit_sdl>
                 --gtest_filter=NotifyArea.*)
set_tests_properties(win32.tray PROPERTIES TIMEOUT 300)
# The mover's tests run the mover program itself too.
add_dependencies(test_mover update.exe)
target_compile_definitions(test_mover PRIVATE
                           BRIMLA_MOVER_PROGRAM="Z:$<TARGET_FILE:update.exe>")
# The raster backend's tests reach its internal text renderer, the kit's tests its lazy images.
target_include_directories(test_kit_sdl PRIVATE ${PROJECT_SOURCE_DIR}/kit/src)
target_include_directories(test_kit PRIVATE ${PROJECT_SOURCE_DIR}/kit/src)
# The member centre's tests run the program's own set of the main window's child windows.
target_sources(test_member PRIVATE ${PROJECT_SOURCE_DIR}/ui/shell/app/program_children.cpp)
# The shell's log-in dialog tests take some ten seconds each under Wine: more than the others'
# limit for the whole binary on a busy machine. On two busy cores with another Wine test beside
# it the shell's binary takes some three minutes, the member centre's two and a half, the
# controller's six: about twice that is their limit.
set_tests_properties(win32.test_shell win32.test_member PROPERTIES TIMEOUT 600)
set_tests_properties(win32.test_core PROPERTIES TIMEOUT 900)
# Wine's clipboard is one for the whole prefix (the conformance table uses it too).
set_tests_properties(win32.test_kit win32.test_infor win32.test_member PROPERTIES
                     RESOURCE_LOCK wine_clipboard)

find_program(BRIMLA_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
# The programs are GUI-subsystem programs: none opens a console a person could close.
add_test(NAME win32.gui_subsystem
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/gui_subsystem.sh ${BRIMLA_OBJDUMP}
                 $<TARGET_FILE:brimla> $<TARGET_FILE:update.exe>)

# The programs import Windows' own DLLs only.
add_test(NAME win32.system_imports
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/system_imports.sh ${BRIMLA_OBJDUMP}
                 $<TARGET_FILE:brimla> $<TARGET_FILE:update.exe>)

# The tests' end of the driver channel's named pipe, for a test that runs outside Wine.
add_executable(channel_relay ${PROJECT_SOURCE_DIR}/tests/windows/channel_relay.cpp)
add_dependencies(test_binaries channel_relay)

# The DLL tests/windows/wine_untrusted.sh plants beside the program, which must never load it.
add_library(planted_dll SHARED ${PROJECT_SOURCE_DIR}/tests/windows/planted_dll.cpp)
set_target_properties(planted_dll PROPERTIES OUTPUT_NAME planted PREFIX ""
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
target_link_options(planted_dll PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(test_binaries planted_dll)
add_dependencies(test_platform planted_dll)
# The installer check's tools: the machine's state (and the update mover's lock) through the
# client's own code, and a service program standing for a Windows service the client sets to
# start automatically.
add_executable(machine_state ${PROJECT_SOURCE_DIR}/tests/windows/machine_state.cpp)
target_link_libraries(machine_state PRIVATE tunnel update_move_list platform)
brimla_windows_test_warnings(machine_state)
add_executable(stand_in_service ${PROJECT_SOURCE_DIR}/tests/windows/stand_in_service.cpp)
target_link_options(stand_in_service PRIVATE -municode)
add_dependencies(test_binaries machine_state stand_in_service)

# The baseline of the start-up benchmark under Wine (bench/bench_wine_start.sh): the bare SDL2
# program, cross-built as the program is.
add_executable(bench_startup_bare ${PROJECT_SOURCE_DIR}/bench/bench_startup_bare.cpp)
target_link_libraries(bench_startup_bare PRIVATE PkgConfig::SDL2)
