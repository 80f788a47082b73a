# Build for WebAssembly (wasm32-wasi) with Debian's clang-14, wasi-libc and libc++ for wasm32
# (clang-14, lld-14, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32). The program is a WASI module, app/realbits.wasm, which node runs
# (tests/wasi/run.mjs, named as this build's emulator too), and the target realbits_page builds
# the page that runs it in a browser (web/).
#
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# The platform description of WASI (cmake/Platform/WASI.cmake), which this CMake lacks.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "Archive indexer")

# printf and strtold with long double (binary128 here) live in a library of their own; the stack
# is 1 MiB (the linker's default is 64 KiB); the C libraries' debugging information stays out of
# the module (its function names stay, for the stack of a crash); the area where the page keeps the
# call stack of a program that waits for input is exported (textio/os/wasi_system.cpp). The last
# -O0 keeps clang from running binaryen's wasm-opt on the linked module, as it does when it
# optimizes and finds one: that would inline every function called only once into its caller,
# which makes one function of most of the program, and a browser that optimizes that function
# for a long run takes tens of MB and a quarter of a second for it. The code is optimized when it
# is compiled (-O3), and the page's module once more on its own (web/page_module.mjs).
set(CMAKE_CXX_STANDARD_LIBRARIES "-lc-printscan-long-double")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-z,stack-size=1048576 -Wl,--strip-debug -Wl,--export-if-defined=realbits_suspension_area -O0")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs and benchmarks need GoogleTest, exceptions and shared libraries built for this
# target, which Debian does not have: the machine's own build's tests run the module under node
# instead (REALBITS_RUNNER, REALBITS_BINARY).
set(REALBITS_TESTS OFF CACHE BOOL "Build the tests")
set(REALBITS_BENCH OFF CACHE BOOL "Build the benchmarks")

find_program(REALBITS_NODE node)
if(REALBITS_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REALBITS_NODE} ${CMAKE_CURRENT_LIST_DIR}/../../tests/wasi/run.mjs)
endif()
