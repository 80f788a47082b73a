// The platform's floating-point conversions and functions, behind one small interface: the only
// code of the program that knows which type holds a binary128 value (REAL(16)) and which library
// converts and computes with it. The build picks one implementation:
//   - the C library's own binary128 functions (glibc's _Float128 functions: strtof128,
//     strfromf128, log10f128, ...),
//   - long double and its functions where long double is binary128 (aarch64 Linux, WebAssembly),
//   - libquadmath where that is the platform's library (mingw-w64).
// Every conversion here is correctly rounded (to nearest, ties to even, on the exact value); the
// tests hold each build to that against exact references.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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

namespace realbits::numeric {

using uint128 = unsigned __int128;

// The unsigned integer type of a value's encoding, by its size in bytes.
template <std::size_t Size>
struct UnsignedOfSizeT;
template <>
struct UnsignedOfSizeT<4> {
    using type = std::uint32_t;
};
template <>
struct UnsignedOfSizeT<8> {
    using type = std::uint64_t;
};
template <>
struct UnsignedOfSizeT<16> {
    using type = uint128;
};
template <std::size_t Size>
using UnsignedOfSize = typename UnsignedOfSizeT<Size>::type;

// The encoding of a binary128 value and back.
inline uint128 bitsOf(real16 x) {
    return std::bit_cast<uint128>(x);
}
inline real16 fromBits(uint128 bits) {
    return std::bit_cast<real16>(bits);
}

// Decimal to binary. `text` is an unsigned decimal number: digits with at most one point, then
// optionally "e" and a signed decimal exponent (the caller has checked it). The result is the
// nearest value of the kind, ties to even; a value beyond the largest finite one gives infinity,
// one below half the smallest subnormal gives zero.
void decimalToBinary(std::string_view text, float& result);
void decimalToBinary(std::string_view text, double& result);
void decimalToBinary(std::string_view text, real16& result);

// Binary to decimal, exact and rounded half to even, of |x| for a finite x, without a sign:
// scientific writes "d.ddd...e+XX" with `precision` digits after the point (no point for 0), fixed
// writes "iii.fff" with `places` digits after the point (no point for 0). Each returns the length
// written into `buffer`, which must hold the text and a NUL.
std::size_t scientific(float x, int precision, char* buffer, std::size_t size);
std::size_t scientific(double x, int precision, char* buffer, std::size_t size);
std::size_t scientific(real16 x, int precision, char* buffer, std::size_t size);
std::size_t fixed(float x, int places, char* buffer, std::size_t size);
std::size_t fixed(double x, int places, char* buffer, std::size_t size);
std::size_t fixed(real16 x, int places, char* buffer, std::size_t size);

// x * 2^exponent, exact where the result is representable (a scaling, not a power function).
real16 scaleByPowerOfTwo(real16 x, int exponent);
inline double scaleByPowerOfTwo(double x, int exponent) {
    return std::ldexp(x, exponent);
}
inline float scaleByPowerOfTwo(float x, int exponent) {
    return std::ldexp(x, exponent);
}

// f with 0.5 <= |f| < 1 and x = f * 2^exponent, for a finite nonzero x (x itself, and exponent 0,
// for zeros, infinities and NaNs).
real16 fractionAndExponent(real16 x, int& exponent);
inline double fractionAndExponent(double x, int& exponent) {
    return std::frexp(x, &exponent);
}
inline float fractionAndExponent(float x, int& exponent) {
    return std::frexp(x, &exponent);
}

// The base-10 logarithm of a positive value, as the platform's library computes it (within a few
// units of the last place).
real16 log10(real16 x);

// The classes and the sign of a value, from its encoding.
inline constexpr uint128 kSignBit16 = uint128{1} << 127;
inline constexpr uint128 kExponentField16 = uint128{0x7fff} << 112;
inline bool isNaN(real16 x) {
    uint128 bits = bitsOf(x) & ~kSignBit16;
    return bits > kExponentField16;
}
inline bool isInfinite(real16 x) {
    return (bitsOf(x) & ~kSignBit16) == kExponentField16;
}
inline bool signBit(real16 x) {
    return (bitsOf(x) & kSignBit16) != 0;
}
inline real16 infinity16() {
    return fromBits(kExponentField16);
}
inline real16 magnitude(real16 x) {
    return fromBits(bitsOf(x) & ~kSignBit16);
}
template <class T>
bool isNaN(T x) {
    return std::isnan(x);
}
template <class T>
bool isInfinite(T x) {
    return std::isinf(x);
}
template <class T>
bool signBit(T x) {
    return std::signbit(x);
}
template <class T>
T magnitude(T x) {
    return std::fabs(x);
}

}  // namespace realbits::numeric
