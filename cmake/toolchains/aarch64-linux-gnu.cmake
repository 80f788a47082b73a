# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the tests
# run under qemu-user (qemu-aarch64), which ctest and the end-to-end tests put before each program.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's C library and loader, where the compiler finds them: the emulator's prefix for the
# dynamic loader, and the only place libraries and headers are looked for.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE realbits_target_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(realbits_target_libc "${realbits_target_libc}" REALPATH)
get_filename_component(realbits_target_lib "${realbits_target_libc}" DIRECTORY)
get_filename_component(realbits_target_root "${realbits_target_lib}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH ${realbits_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(REALBITS_QEMU_AARCH64 qemu-aarch64)
if(REALBITS_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REALBITS_QEMU_AARCH64} -L ${realbits_target_root})
endif()
