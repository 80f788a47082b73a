// One item of a write statement: a text, an INTEGER(4) or INTEGER(8), or a REAL(4), REAL(8) or
// REAL(16) value (IEEE 754 binary32, binary64, binary128).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/numeric/numeric.h"

namespace realbits::textio {

struct Item {
    enum class Type : std::uint8_t { Text, Int4, Int8, Real4, Real8, Real16 };

    Type type;
    std::string_view text;
    union {
        std::int32_t int4;
        std::int64_t int8;
        float real4;
        double real8;
        real16 realq;
    };

    Item() : Item(std::string_view()) {}
    Item(std::string_view s) : type(Type::Text), text(s), int8(0) {}
    Item(const char* s) : Item(std::string_view(s)) {}
    Item(const std::string& s) : Item(std::string_view(s)) {}
    Item(std::int32_t v) : type(Type::Int4), int4(v) {}
    Item(std::int64_t v) : type(Type::Int8), int8(v) {}
    Item(float v) : type(Type::Real4), real4(v) {}
    Item(double v) : type(Type::Real8), real8(v) {}
    Item(real16 v) : type(Type::Real16), realq(v) {}

    bool isText() const { return type == Type::Text; }
    bool isInteger() const { return type == Type::Int4 || type == Type::Int8; }
    bool isReal() const {
        return type == Type::Real4 || type == Type::Real8 || type == Type::Real16;
    }
};

}  // namespace realbits::textio
