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

    enum class Group : std::uint8_t { Text, Integer, Real };
    // The group of each type: a type left out of this switch does not compile.
    static constexpr Group groupOf(Type t) {
        switch (t) {
            case Type::Text:
                return Group::Text;
            case Type::Int4:
            case Type::Int8:
                return Group::Integer;
            case Type::Real4:
            case Type::Real8:
            case Type::Real16:
                return Group::Real;
        }
        return Group::Text;
    }
    bool isText() const { return groupOf(type) == Group::Text; }
    bool isInteger() const { return groupOf(type) == Group::Integer; }
    bool isReal() const { return groupOf(type) == Group::Real; }
};

}  // namespace realbits::textio
