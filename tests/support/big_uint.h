// An unsigned integer of any size, for the tests' exact references: slow and simple on purpose,
// sharing nothing with the program's own conversions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace realbits::testing {

// Holds an unsigned number as a vector of 32-bit limbs and does exact schoolbook arithmetic on it,
// with 64-bit and 128-bit intermediates for carries and estimates. Zero is the empty vector and
// the top limb of any other number is nonzero; compare, isZero and bitLength rely on this, so the
// operations that can leave zero limbs on top end with trim. Text goes in and out in groups of
// nine decimal digits, through fromDecimal and through decimal with divideSmall. Long division is
// built from the shifts, the comparison, the product and the difference defined before it.
class BigUint {
  public:
    BigUint() = default;
    BigUint(unsigned __int128 value) {  // NOLINT: converting on purpose
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    bool isZero() const { return limbs_.empty(); }

    int bitLength() const {
        // __builtin_clz is undefined for 0; past this check the top limb is nonzero. For 2^32 the
        // limbs are {0, 1}, which gives 32 + (32 - 31) = 33 bits.
        if (limbs_.empty()) return 0;
        return static_cast<int>(limbs_.size() - 1) * 32 + (32 - __builtin_clz(limbs_.back()));
    }

    bool bit(int index) const {
        std::size_t limb = static_cast<std::size_t>(index) / 32;
        return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
    }

    // Whether the bits below `index` are all zero.
    bool lowBitsZero(int index) const {
        for (int i = 0; i < index; ++i) {
            if (bit(i)) return false;
        }
        return true;
    }

    friend int compare(const BigUint& a, const BigUint& b) {
        // With no zero limbs on top, the number with more limbs is the larger one.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }
    friend bool operator==(const BigUint& a, const BigUint& b) { return compare(a, b) == 0; }
    friend bool operator<(const BigUint& a, const BigUint& b) { return compare(a, b) < 0; }

    friend BigUint operator+(const BigUint& a, const BigUint& b) {
        BigUint r;
        std::uint64_t carry = 0;
        // The loop runs once more for a carry out of the top: 0xFFFFFFFF + 1 stores 0, then 1.
        for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
            carry += (i < a.limbs_.size() ? a.limbs_[i] : 0) +
                     std::uint64_t{i < b.limbs_.size() ? b.limbs_[i] : 0};
            r.limbs_.push_back(static_cast<std::uint32_t>(carry));
            carry >>= 32;
        }
        r.trim();
        return r;
    }

    // a - b for a >= b.
    friend BigUint operator-(const BigUint& a, const BigUint& b) {
        BigUint r = a;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
            std::int64_t v = std::int64_t{r.limbs_[i]} - borrow -
                             (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
            borrow = v < 0 ? 1 : 0;
            // A negative difference takes 2^32 from the next limb. For 2^32 - 1, the low limb
            // gives 0 - 1 = -1, stored as 0xFFFFFFFF, and the top limb becomes 1 - 1 = 0, which
            // trim removes.
            r.limbs_[i] = static_cast<std::uint32_t>(v + (borrow << 32));
        }
        r.trim();
        return r;
    }

    friend BigUint operator*(const BigUint& a, const BigUint& b) {
        if (a.isZero() || b.isZero()) return {};
        BigUint r;
        r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                // This cannot overflow: (2^32 - 1)^2 plus two values of at most 2^32 - 1 is
                // exactly 2^64 - 1 at the largest.
                carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + r.limbs_[i + j];
                r.limbs_[i + j] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            std::size_t k = i + b.limbs_.size();
            while (carry != 0) {
                carry += r.limbs_[k];
                r.limbs_[k++] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
        }
        r.trim();
        return r;
    }

    friend BigUint operator<<(const BigUint& a, int shift) {
        if (a.isZero()) return {};
        BigUint r;
        std::size_t whole = static_cast<std::size_t>(shift) / 32;
        int part = shift % 32;
        r.limbs_.assign(whole, 0);
        std::uint32_t carry = 0;
        for (std::uint32_t limb : a.limbs_) {
            // A shift by a whole number of limbs is handled apart, since shifting a 32-bit value
            // by 32 - 0 = 32 bits is undefined.
            r.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
            carry = part == 0 ? 0 : limb >> (32 - part);
        }
        if (carry != 0) r.limbs_.push_back(carry);
        r.trim();
        return r;
    }

    friend BigUint operator>>(const BigUint& a, int shift) {
        std::size_t whole = static_cast<std::size_t>(shift) / 32;
        if (whole >= a.limbs_.size()) return {};
        int part = shift % 32;
        BigUint r;
        for (std::size_t i = whole; i < a.limbs_.size(); ++i) {
            std::uint64_t v = a.limbs_[i] >> part;
            // The bits that move down from the next limb are joined in 64 bits; the cast below
            // drops those that belong to the next result limb.
            if (part != 0 && i + 1 < a.limbs_.size())
                v |= std::uint64_t{a.limbs_[i + 1]} << (32 - part);
            r.limbs_.push_back(static_cast<std::uint32_t>(v));
        }
        r.trim();
        return r;
    }

    // Divides by a small divisor in place; returns the remainder.
    std::uint32_t divideSmall(std::uint32_t divisor) {
        std::uint64_t rest = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            rest = (rest << 32) | limbs_[i];
            // The rest is below the divisor before each step, so rest * 2^32 + limb divided by it
            // fits in 32 bits. The divisor must not be 0.
            limbs_[i] = static_cast<std::uint32_t>(rest / divisor);
            rest %= divisor;
        }
        trim();
        return static_cast<std::uint32_t>(rest);
    }

    // Decimal digits, no leading zeros ("0" for zero).
    std::string decimal() const {
        if (isZero()) return "0";
        BigUint rest = *this;
        std::string digits;
        while (!rest.isZero()) {
            std::uint32_t chunk = rest.divideSmall(1000000000);
            // Nine digits are written even for a small chunk, to keep inner zeros: 1000000005
            // gives chunk 5, then chunk 1. The padding of the last chunk ends up at the back and
            // is removed before the reversal.
            for (int i = 0; i < 9; ++i) {
                digits += static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

    // Nine digits at a time.
    static BigUint fromDecimal(const std::string& digits) {
        BigUint r;
        std::size_t i = 0;
        // The first chunk takes the odd digits so that the others have nine: 12345678901 is read
        // as 12, then 345678901. An empty text gives zero; the characters must all be digits, as
        // none is checked.
        for (std::size_t chunk = digits.size() % 9 == 0 ? 9 : digits.size() % 9; i < digits.size();
             i += chunk, chunk = 9) {
            std::uint32_t value = 0;
            std::uint32_t scale = 1;
            for (std::size_t k = i; k < i + chunk; ++k) {
                value = value * 10 + static_cast<std::uint32_t>(digits[k] - '0');
                scale *= 10;
            }
            r = r * BigUint(scale) + BigUint(value);
        }
        return r;
    }

    static BigUint power(std::uint32_t base, int exponent) {
        BigUint result(1);
        BigUint square(base);
        // Square and multiply: for exponent 5, binary 101, the result takes base^1 and base^4.
        // Exponent 0 gives 1.
        for (int e = exponent; e > 0; e >>= 1) {
            if (e & 1) result = result * square;
            // The square after the last bit would not be used, and it would be the largest product
            // of all.
            if (e > 1) square = square * square;
        }
        return result;
    }

    // The lowest 128 bits.
    unsigned __int128 low128() const {
        unsigned __int128 value = 0;
        for (std::size_t i = std::min<std::size_t>(limbs_.size(), 4); i-- > 0;) {
            value = (value << 32) | limbs_[i];
        }
        return value;
    }

    // Long division for b != 0: quotient and remainder of a / b, one 32-bit piece of the quotient
    // at a time from the top. Each piece is estimated from the leading bits and then corrected
    // with exact comparisons, so the estimate only decides the speed, never the result.
    static void divide(const BigUint& a, const BigUint& b, BigUint& quotient, BigUint& remainder) {
        // The outputs are written while b is still needed, so neither may be the same object as b,
        // nor may quotient be a.
        quotient = {};
        remainder = a;
        if (a < b) return;
        int divisorBits = b.bitLength();
        int cut = divisorBits > 64 ? divisorBits - 64 : 0;
        // The top 64 bits of b, or all of b if it is shorter. Cutting b down can only make an
        // estimate too high, which the first correction loop below undoes.
        std::uint64_t divisorTop = static_cast<std::uint64_t>((b >> cut).low128());
        for (int piece = (a.bitLength() - divisorBits) / 32; piece >= 0; --piece) {
            // Here remainder < b * 2^(32 * (piece + 1)), so the piece is below 2^32.
            BigUint shifted = b << (32 * piece);
            // After the shift at most 64 + 32 = 96 bits are left, so low128 loses nothing.
            unsigned __int128 estimate = (remainder >> (cut + 32 * piece)).low128() / divisorTop;
            if (estimate > 0xFFFFFFFFu) estimate = 0xFFFFFFFFu;
            BigUint product = shifted * BigUint(estimate);
            while (remainder < product) {
                --estimate;
                product = product - shifted;
            }
            remainder = remainder - product;
            while (!(remainder < shifted)) {
                ++estimate;
                remainder = remainder - shifted;
            }
            quotient = quotient + (BigUint(estimate) << (32 * piece));
        }
    }

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;  // least significant first
};

}  // namespace realbits::testing
