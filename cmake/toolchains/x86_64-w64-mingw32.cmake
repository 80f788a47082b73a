# Cross build of realbits.exe for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix): one statically linked program that needs no DLL beyond the
# system's. The README's Windows section has the command.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(realbits_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${realbits_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${realbits_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${realbits_mingw}-windres)
# The compilers' names end in -posix, from which CMake cannot tell the tools' prefix.
set(CMAKE_AR ${realbits_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${realbits_mingw}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${realbits_mingw}-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${realbits_mingw}-objdump CACHE FILEPATH "")

# The C++ runtime, the threads library and libquadmath linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${realbits_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs and the benchmarks are POSIX programs (they start the program with fork and
# pipes): the Windows program is tested from a Linux build (tests/cmake/windows.cmake).
set(REALBITS_TESTS OFF CACHE BOOL "Build the tests")
set(REALBITS_BENCH OFF CACHE BOOL "Build the benchmarks")
