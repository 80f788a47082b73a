// The platform's binary128 type, REAL(16): the only header of the program that names it. The
// build picks the library that converts and computes with it (see numeric/CMakeLists.txt).
#pragma once

namespace realbits {

#if defined(REALBITS_BINARY128_LONG_DOUBLE)
using real16 = long double;
#elif defined(REALBITS_BINARY128_FLOAT128)
#if defined(__HAVE_FLOAT128) && __HAVE_FLOAT128
using real16 = _Float128;
#else
using real16 = __float128;  // the C library has the functions but its headers do not say so
#endif
#elif defined(REALBITS_BINARY128_QUADMATH)
using real16 = __float128;
#else
#error "no binary128 implementation chosen: configure the build with CMake"
#endif

static_assert(sizeof(real16) == 16, "REAL(16) needs a 16-byte binary128 type");

}  // namespace realbits
