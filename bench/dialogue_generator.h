// Dialogues for batch runs: the kind, a base name, then `count` answers to the value prompt, each
// valid one followed by "y" (the last by "n"). The mixed dialogue has realistic decimals from
// across the kind's whole range (subnormals and, for REAL(16), the largest exponents included),
// with some infinities, NaNs and invalid answers; the other shapes each make one hard kind of
// answer over and over. The same seed gives the same dialogue.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace realbits::bench {

struct KindRange {
    int maxDigits;          // significant digits a user would type
    int minExponent;        // decimal exponents of the leading digit, subnormals included
    int maxExponent;        // one below the overflow
    int precision;          // significand bits, the hidden one included
    int subnormalExponent;  // the weight of the smallest subnormal's bit
};

inline KindRange rangeOf(int kind) {
    switch (kind) {
        case 4:
            return {9, -45, 37, 24, -149};
        case 8:
            return {17, -323, 307, 53, -1074};
        default:
            return {36, -4965, 4931, 113, -16494};
    }
}

enum class Shape {
    Mixed,             // the realistic mixture
    Digits40,          // 39 or 40 significant digits anywhere in the range
    Digits40AtLimits,  // the same next to the largest and the smallest normal magnitudes
    Digits40Smallest,  // the same among the smallest subnormals
    InputMidpoints,    // exact points halfway between two neighbours, every digit written
    OutputTies,        // values whose echo rounds an exact tie (a 5 after the last digit kept)
    Digits2000,        // 2,000 significant digits anywhere in the range
    NearMidpoint2000,  // 2,000 digits next to the point halfway between two subnormals
};

inline const Shape kShapes[] = {
    Shape::Mixed,          Shape::Digits40,   Shape::Digits40AtLimits, Shape::Digits40Smallest,
    Shape::InputMidpoints, Shape::OutputTies, Shape::Digits2000,       Shape::NearMidpoint2000};

inline const char* shapeName(Shape shape) {
    switch (shape) {
        case Shape::Mixed:
            return "mixed";
        case Shape::Digits40:
            return "40 digits";
        case Shape::Digits40AtLimits:
            return "40 digits at limits";
        case Shape::Digits40Smallest:
            return "40 digits subnormal";
        case Shape::InputMidpoints:
            return "input midpoints";
        case Shape::OutputTies:
            return "output ties";
        case Shape::Digits2000:
            return "2000 digits";
        case Shape::NearMidpoint2000:
            return "near-midpoint-2000";
    }
    return "?";
}

// An unsigned integer in base 10^9, least significant part first: enough to write exact binary
// values in decimal.
class Decimal {
  public:
    explicit Decimal(unsigned __int128 value) {
        do {
            parts_.push_back(static_cast<std::uint32_t>(value % kBase));
            value /= kBase;
        } while (value != 0);
    }
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& part : parts_) {
            carry += std::uint64_t{part} * factor;
            part = static_cast<std::uint32_t>(carry % kBase);
            carry /= kBase;
        }
        while (carry != 0) {
            parts_.push_back(static_cast<std::uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }
    // this *= value, for a value below 10^36.
    void multiplyWide(unsigned __int128 value) {
        std::vector<std::uint32_t> factor;
        for (; value != 0; value /= kBase)
            factor.push_back(static_cast<std::uint32_t>(value % kBase));
        std::vector<std::uint64_t> sum(parts_.size() + factor.size() + 1, 0);
        for (std::size_t j = 0; j < factor.size(); ++j) {
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < parts_.size(); ++i) {
                std::uint64_t t = sum[i + j] + std::uint64_t{parts_[i]} * factor[j] + carry;
                sum[i + j] = t % kBase;
                carry = t / kBase;
            }
            for (std::size_t k = j + parts_.size(); carry != 0; ++k) {
                std::uint64_t t = sum[k] + carry;
                sum[k] = t % kBase;
                carry = t / kBase;
            }
        }
        while (sum.size() > 1 && sum.back() == 0)
            sum.pop_back();
        parts_.assign(sum.begin(), sum.end());
    }
    std::string text() const {
        std::string out = std::to_string(parts_.back());
        for (std::size_t i = parts_.size() - 1; i-- > 0;) {
            std::string part = std::to_string(parts_[i]);
            out += std::string(9 - part.size(), '0') + part;
        }
        return out;
    }

  private:
    static constexpr std::uint32_t kBase = 1000000000;
    std::vector<std::uint32_t> parts_;
};

// odd * 2^exponent written out in full, with a point where it has a fraction.
inline std::string exactText(unsigned __int128 odd, int exponent) {
    Decimal value(odd);
    for (int i = 0; i < exponent; ++i)
        value.multiply(2);
    for (int i = 0; i < -exponent; ++i)
        value.multiply(5);
    std::string digits = value.text();
    if (exponent >= 0) return digits;
    auto places = static_cast<std::size_t>(-exponent);
    if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
    return digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
}

class AnswerMaker {
  public:
    AnswerMaker(int kind, unsigned seed) : kind_(kind), range_(rangeOf(kind)), random_(seed) {}

    int uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    std::uint64_t random64() { return (std::uint64_t{random_()} << 32) | random_(); }
    unsigned __int128 random128() {
        return (static_cast<unsigned __int128>(random64()) << 64) | random64();
    }

    // d.ddd with `digits` significant digits.
    std::string mantissa(int digits) {
        std::string out(1, static_cast<char>('1' + uniform(0, 8)));
        if (digits > 1) out += '.';
        for (int d = 1; d < digits; ++d)
            out += static_cast<char>('0' + uniform(0, 9));
        return out;
    }

    // A sign or none, the mantissa and the exponent.
    std::string scientific(int digits, int exponent) {
        std::string out = uniform(0, 1) == 1 ? "-" : "";
        return out + mantissa(digits) + "e" + std::to_string(exponent);
    }

    // One answer of the shape; `valid` tells whether the program accepts it.
    std::string answer(Shape shape, bool& valid) {
        valid = true;
        switch (shape) {
            case Shape::Mixed:
                return mixed(valid);
            case Shape::Digits40:
                return scientific(uniform(39, 40), uniform(range_.minExponent, range_.maxExponent));
            case Shape::Digits40AtLimits: {
                // The two highest decades below the overflow and the two at the smallest normal
                // magnitude (about 10^(minimum normal exponent)).
                int lowestNormal = kind_ == 4 ? -38 : kind_ == 8 ? -308 : -4932;
                int exponent = uniform(0, 1) == 1
                                   ? uniform(range_.maxExponent - 1, range_.maxExponent)
                                   : uniform(lowestNormal, lowestNormal + 1);
                return scientific(uniform(39, 40), exponent);
            }
            case Shape::Digits40Smallest:
                return scientific(uniform(39, 40),
                                  uniform(range_.minExponent, range_.minExponent + 2));
            case Shape::InputMidpoints:
                return midpoint();
            case Shape::OutputTies:
                return tie();
            case Shape::Digits2000:
                return scientific(2000, uniform(range_.minExponent, range_.maxExponent));
            case Shape::NearMidpoint2000:
                return nearMidpoint();
        }
        return {};
    }

  private:
    std::string mixed(bool& valid) {
        int pick = uniform(0, 999);
        if (pick < 5) return pick < 2 ? "inf" : pick < 3 ? "-Infinity" : "nan";
        if (pick < 15) {
            valid = false;
            return pick < 10 ? "abc" : "1.2.3";
        }
        // REAL(16) answers lean towards the largest exponents, subnormals come from the low
        // end of the range.
        std::string out = uniform(0, 1) == 1 ? "-" : "";
        out += mantissa(uniform(1, range_.maxDigits));
        int exponent = uniform(range_.minExponent, range_.maxExponent);
        if (kind_ == 16 && pick < 300) {
            exponent = uniform(0, 1) == 1 ? uniform(4000, range_.maxExponent)
                                          : uniform(range_.minExponent, -4000);
        }
        return out + "e" + std::to_string(exponent);
    }

    // (2m + 1) * 2^(e - 1) for a random significand m of the kind and a binary exponent e that
    // gives a fraction of a few dozen to about 150 digits.
    std::string midpoint() {
        const int p = range_.precision;
        unsigned __int128 m = random128();
        m = (m & ((static_cast<unsigned __int128>(1) << (p - 1)) - 1)) |
            (static_cast<unsigned __int128>(1) << (p - 1));
        int low = kind_ == 4 ? -30 : kind_ == 8 ? -40 : -60;
        int e = uniform(low, 0) - 1;  // the value lies in [2^(e+p-1), 2^(e+p))
        std::string out = uniform(0, 1) == 1 ? "-" : "";
        return out += exactText(2 * m + 1, e - 1);
    }

    // The point halfway between two subnormals, (2c + 1) * 2^(subnormalExponent - 1), next to
    // which 2,000 significant digits stand: its first 2,000 digits where it has more (just below
    // it), otherwise its digits and then zeros and a 1 (just above) or, for every other answer,
    // its last digit one less and then nines (just below).
    std::string nearMidpoint() {
        const int places = 1 - range_.subnormalExponent;
        if (!fivePower_) {
            fivePower_ = std::make_unique<Decimal>(1);
            for (int k = 0; k < places; k += 13)
                fivePower_->multiply(places - k >= 13 ? 1220703125u : fives(places - k));
        }
        const unsigned __int128 below = static_cast<unsigned __int128>(1) << (range_.precision - 1);
        Decimal value = *fivePower_;
        value.multiplyWide(2 * (random128() % below) + 1);
        std::string digits = value.text();
        // value * 10^-places, its leading digit's exponent:
        const int exponent = static_cast<int>(digits.size()) - 1 - places;
        constexpr std::size_t kDigits = 2000;
        if (digits.size() >= kDigits) {
            digits.resize(kDigits);
        } else if (nearMidpoints_++ % 2 == 0) {
            digits += std::string(kDigits - 1 - digits.size(), '0') + "1";
        } else {
            digits.back() = static_cast<char>(digits.back() - 1);  // the last digit is 5
            digits += std::string(kDigits - digits.size(), '9');
        }
        std::string out = uniform(0, 1) == 1 ? "-" : "";
        return out + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    }

    static std::uint32_t fives(int n) {
        std::uint32_t p = 1;
        for (int i = 0; i < n; ++i)
            p *= 5;
        return p;
    }

    // REAL(16): integers in [10^34, 2^113) ending in 5, whose 35 digits the echo rounds to 34.
    // REAL(4) and REAL(8): k + 0.5 for k of 7 and 16 digits, rounded to 7 and 16 digits.
    std::string tie() {
        std::string sign = uniform(0, 1) == 1 ? "-" : "";
        if (kind_ == 16) {
            const unsigned __int128 low =
                static_cast<unsigned __int128>(10000000000000000000u) * 1000000000000000u;  // 10^34
            const unsigned __int128 high = static_cast<unsigned __int128>(1) << 113;
            unsigned __int128 x = low + random128() % (high - low);
            x = x - x % 10 + 5;
            if (x >= high) x -= 10;
            return sign + Decimal(x).text();
        }
        std::uint64_t low = kind_ == 4 ? 1000000u : 1000000000000000u;
        std::uint64_t high = kind_ == 4 ? (1u << 23) : (std::uint64_t{1} << 52);
        std::uint64_t k = low + random64() % (high - low);
        return sign + std::to_string(k) + ".5";
    }

    int kind_;
    KindRange range_;
    std::mt19937 random_;
    std::unique_ptr<Decimal> fivePower_;
    long nearMidpoints_ = 0;
};

// The dialogue of `count` answers of `shape` for `kind`; `accepted` receives the number of valid
// answers.
inline std::string makeDialogue(int kind, long count, Shape shape, unsigned seed = 20261220u,
                                long* accepted = nullptr) {
    if (accepted != nullptr) *accepted = 0;
    AnswerMaker maker(kind, seed);
    std::string out = std::to_string(kind) + "\nbench\n";
    for (long i = 0; i < count; ++i) {
        bool valid = true;
        out += maker.answer(shape, valid);
        out += '\n';
        if (valid) {
            out += i + 1 == count ? "n\n" : "y\n";
            if (accepted != nullptr) ++*accepted;
        }
    }
    return out;
}

inline std::string makeDialogue(int kind, long count, unsigned seed = 20261220u,
                                long* accepted = nullptr) {
    return makeDialogue(kind, count, Shape::Mixed, seed, accepted);
}

}  // namespace realbits::bench
