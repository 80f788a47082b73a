# The Windows program: realbits.exe cross-built with mingw-w64 and tested here under Wine, in a
# fresh prefix inside the build tree whose wineserver runs from the first test to the last (the
# README's Windows section has the command). The end-to-end tests run realbits.exe through Wine
# (the runner windows/wine-run of the build tree), all but those that depend on POSIX (listed
# below), random dialogues among them against the Linux program; tests/windows holds the tests of
# the Windows program alone: its file names and the console's stop events.
option(REALBITS_WINDOWS_TESTS "Cross-build realbits.exe and test it under Wine" OFF)
if(NOT REALBITS_WINDOWS_TESTS OR NOT TARGET realbits_e2e_tests)
  return()
endif()

if(CMAKE_VERSION VERSION_LESS 3.22)
  message(FATAL_ERROR "The Windows tests need CMake 3.22 or later (to filter discovered tests)")
endif()
find_program(REALBITS_WINE wine REQUIRED)
include(ExternalProject)

set(realbits_windows ${CMAKE_BINARY_DIR}/windows)
set(realbits_windows_toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake)
set(realbits_windows_exe ${realbits_windows}/program/app/realbits.exe)
set(realbits_console_events ${realbits_windows}/helper/console_events.exe)
set(realbits_desktop_holder ${realbits_windows}/helper/desktop_holder.exe)
# Both are built on every build: the cross builds follow their sources themselves.
ExternalProject_Add(realbits_windows_program
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${realbits_windows}/program
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${realbits_windows_toolchain} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${realbits_windows_exe})
ExternalProject_Add(realbits_windows_helpers
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows/helper
  BINARY_DIR ${realbits_windows}/helper
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${realbits_windows_toolchain} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${realbits_console_events} ${realbits_desktop_holder})

set(realbits_wine_prefix ${realbits_windows}/prefix)
# Debian's Wine has no preloader to reserve Wine's fixed addresses before the system's loader maps
# anything, so with the address space laid out at random a start fails now and then ("failed to
# map the shared user data", status 1): the runner turns the randomisation off where the machine
# lets it.
set(realbits_wine_launcher "")
find_program(REALBITS_SETARCH setarch)
if(REALBITS_SETARCH)
  execute_process(COMMAND ${REALBITS_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
                  RESULT_VARIABLE realbits_setarch_status OUTPUT_QUIET ERROR_QUIET)
  if(realbits_setarch_status EQUAL 0)
    set(realbits_wine_launcher "'${REALBITS_SETARCH}' ${CMAKE_HOST_SYSTEM_PROCESSOR} -R ")
  endif()
endif()
configure_file(windows/wine-run.in ${realbits_windows}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

# The Wine set-up around the tests: the prefix, its wineserver and its desktop, stopped after the
# last test.
add_test(NAME windows.wine-start
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-prefix start ${realbits_wine_prefix}
                 ${realbits_windows}/wine-run ${realbits_desktop_holder})
add_test(NAME windows.wine-stop
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-prefix stop ${realbits_wine_prefix})
set_tests_properties(windows.wine-start PROPERTIES FIXTURES_SETUP realbits_wine LABELS windows)
set_tests_properties(windows.wine-stop PROPERTIES FIXTURES_CLEANUP realbits_wine LABELS windows)

# The end-to-end tests that depend on POSIX: signals, resource limits, POSIX devices and file types
# (/dev/full behind a link, FIFOs, sockets, loops of symbolic links), pseudo-terminals, the soak
# run's memory measures, and the file names that POSIX takes as they are while Windows refuses them
# (control characters) or converts them (bytes above 127, from the ANSI code page).
set(realbits_posix_only
  *StopEvent.*
  RandomStops.*
  NoErrorOutput.*
  *FileSizeLimit*
  Opening.TooManyOpenFiles*
  Writing.AResultFileOnAFullDevice*
  Writing.AResultFileThatCannotBeCut*
  Unprivileged.AFifo*
  */Opening.*/AUnixSocket*
  */Opening.*/ALoopOfSymbolicLinks*
  Memory.RunningOut*
  Terminal.*
  AsRoot.*
  *TerminalStop.*
  *Soak.*
  *OddBytes.*/StrayCrInTheName
  *OddBytes.*/HighBytesInTheName)
list(JOIN realbits_posix_only ":" realbits_posix_only_filter)

file(GLOB realbits_windows_test_sources CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/windows/*_test.cpp)
add_executable(realbits_windows_tests ${realbits_windows_test_sources})
target_link_libraries(realbits_windows_tests PRIVATE realbits_test_support GTest::gtest_main)
target_compile_definitions(realbits_windows_tests PRIVATE
  REALBITS_CONSOLE_EVENTS="${realbits_console_events}")
add_dependencies(realbits_windows_tests realbits_windows_program realbits_windows_helpers)

gtest_discover_tests(realbits_e2e_tests TEST_PREFIX windows.
                     TEST_FILTER -${realbits_posix_only_filter}
                     TEST_LIST realbits_windows_e2e DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES LABELS windows FIXTURES_REQUIRED realbits_wine)
gtest_discover_tests(realbits_windows_tests TEST_PREFIX windows. TEST_LIST realbits_windows_own
                     DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES LABELS windows FIXTURES_REQUIRED realbits_wine)
# The program under test, its runner and the build it must agree with on random dialogues (the
# Linux program), for the tests found above: a list property cannot pass through the discovery.
file(GENERATE OUTPUT ${realbits_windows}/environment.cmake CONTENT "\
set(realbits_windows_found \${realbits_windows_e2e} \${realbits_windows_own})
if(realbits_windows_found)
  set_tests_properties(\${realbits_windows_found} PROPERTIES ENVIRONMENT
    \"REALBITS_BINARY=${realbits_windows_exe};REALBITS_RUNNER=${realbits_windows}/wine-run;\\
REALBITS_REFERENCE_BINARY=$<TARGET_FILE:realbits>\")
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${realbits_windows}/environment.cmake)
