// What the C and C++ run-time libraries of the WebAssembly build (Debian's wasi-libc, libc++abi
// and compiler-rt for wasm32) leave out but the program and those libraries refer to.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>

// The names are those of the C++ ABI and the C library, reserved for them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

// The C++ run-time support is built without exceptions. The program throws only for its own
// faults and never catches: as on every platform, such an exception ends the process through
// std::terminate.
void* __cxa_allocate_exception(std::size_t size) noexcept {
    void* storage = std::malloc(size);
    if (storage == nullptr) std::terminate();
    return storage;
}

[[noreturn]] void __cxa_throw(void*, std::type_info*, void (*)(void*)) {
    std::terminate();
}

// With a single thread, an object of thread storage is destroyed at the exit like one of static
// storage.
int __cxa_atexit(void (*destructor)(void*), void* object, void* library);
int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* library) {
    return __cxa_atexit(destructor, object, library);
}

// compiler-rt's 128-bit integer division is built with the stack protector, which wasi-libc does
// not provide.
std::uintptr_t __stack_chk_guard = 0x5f3759df;
[[noreturn]] void __stack_chk_fail() {
    std::abort();
}
}
// NOLINTEND(bugprone-reserved-identifier)
