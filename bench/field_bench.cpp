// The time of one numeric field: editField for each kind and descriptor the program writes, on
// values from across each kind's range, REAL(16) values with exponents in the thousands apart; and
// the time of one conversion of an answer text into each kind (parseFreeReal), on the answers of
// each shape of the batch benchmark (bench/dialogue_generator.h).
//
//   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
//   cmake --build build -j "$(nproc)" --target realbits_field_bench
//   ./build/bench/realbits_field_bench
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/dialogue_generator.h"
#include "textio/field_editor.h"
#include "textio/value_reader.h"

namespace {

using realbits::real16;
using realbits::textio::Descriptor;
using realbits::textio::editField;
using realbits::textio::Item;
using uint128 = unsigned __int128;

// Times the editing and reading of fields over pools of this many items or texts, made beforehand
// so that generating them stays out of the measured loops. pool() puts bit patterns together from
// a Kind and exponent ranges, and answers() collects texts from AnswerMaker. main keeps both in
// static storage, since the registered benchmarks hold only pointers to them and run last. The
// order is to build the pools, register, then initialize the library and run.
constexpr std::size_t kPoolSize = 4096;  // a power of two

// A kind's storage: fraction and exponent bits, and how to make an item from a bit pattern.
struct Kind {
    const char* name;
    int fractionBits;
    int exponentBits;
    // Takes the pattern in the low bits; the narrower kinds cut it to 32 or 64 bits first, because
    // bit_cast needs equal sizes.
    Item (*fromBits)(uint128);

    // 8 exponent bits give 127, 11 give 1023 and 15 give 16383.
    int bias() const { return (1 << (exponentBits - 1)) - 1; }
    // 8 bits give 254; the all-ones value, 255, is left to infinities and NaNs.
    int topStored() const { return (1 << exponentBits) - 2; }  // the largest finite one
};

const Kind kReal4{"REAL(4)", 23, 8, [](uint128 b) {
                      return Item(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
                  }};
const Kind kReal8{"REAL(8)", 52, 11, [](uint128 b) {
                      return Item(std::bit_cast<double>(static_cast<std::uint64_t>(b)));
                  }};
const Kind kReal16{"REAL(16)", 112, 15, [](uint128 b) { return Item(std::bit_cast<real16>(b)); }};

// Finite values of either sign with a random fraction and a stored exponent drawn from `ranges`
// (inclusive; 0 gives subnormal values).
std::vector<Item> pool(const Kind& kind, std::vector<std::pair<int, int>> ranges) {
    std::mt19937_64 rng(12345);
    std::vector<Item> items;
    for (std::size_t i = 0; i < kPoolSize; ++i) {
        // The ranges take turns, so each gets an equal share however wide it is: two ranges get
        // 2048 items each. The list must not be empty.
        auto [low, high] = ranges[i % ranges.size()];
        // The + 1 makes high reachable: {0, 254} takes the remainder by 255. high must not be
        // below low.
        uint128 stored = static_cast<uint128>(low + static_cast<int>(rng() % (high - low + 1)));
        uint128 random = (uint128{rng()} << 64) | rng();
        uint128 fraction = random & ((uint128{1} << kind.fractionBits) - 1);
        // The sign is the top bit: 23 + 8 = 31, 52 + 11 = 63 or 112 + 15 = 127.
        uint128 sign = uint128{rng() & 1} << (kind.fractionBits + kind.exponentBits);
        items.push_back(kind.fromBits(sign | (stored << kind.fractionBits) | fraction));
    }
    return items;
}

std::vector<Item> wholeRange(const Kind& kind) {
    // Stored exponents are equally likely, so subnormals are rare: about 16 of the 4096 for
    // REAL(4), and often none for REAL(16).
    return pool(kind, {{0, kind.topStored()}});
}

// Significands in [1, 2) and model fractions in [0.5, 1), where the program writes F fields.
std::vector<Item> belowTwo(const Kind& kind) {
    // A stored exponent equal to the bias gives magnitudes in [1, 2), one less gives [0.5, 1); the
    // items alternate between the two.
    return pool(kind, {{kind.bias(), kind.bias()}, {kind.bias() - 1, kind.bias() - 1}});
}

// REAL(16) split by the decimal exponent: below 1000 in magnitude (binary exponents up to about
// +-3300), and in the thousands.
std::vector<Item> real16Moderate() {
    // 3300 * 0.30103 is about 993, so the decimal exponents stay below 1000.
    return pool(kReal16, {{kReal16.bias() - 3300, kReal16.bias() + 3300}});
}
std::vector<Item> real16Thousands() {
    // 3330 * 0.30103 is about 1002, so both ranges have four-digit decimal exponents. Binary
    // exponents between these limits and those of real16Moderate are in neither pool.
    return pool(kReal16,
                {{0, kReal16.bias() - 3330}, {kReal16.bias() + 3330, kReal16.topStored()}});
}

std::vector<Item> integers4() {
    std::mt19937_64 rng(54321);
    std::vector<Item> items;
    for (std::size_t i = 0; i < kPoolSize; ++i) {
        // Shifts up to 32 leave 32 random bits of either sign; 33 to 39 leave 31 down to 25 bits,
        // never negative.
        items.push_back(Item(static_cast<std::int32_t>(rng() >> (rng() % 40))));
    }
    return items;
}
std::vector<Item> integers8() {
    std::mt19937_64 rng(54321);
    std::vector<Item> items;
    for (std::size_t i = 0; i < kPoolSize; ++i) {
        // Shifts of 0 to 63 leave 64 down to 1 bits, so lengths vary from one digit to 19; only an
        // unshifted value can be negative.
        items.push_back(Item(static_cast<std::int64_t>(rng() >> (rng() % 64))));
    }
    return items;
}

void editOneField(benchmark::State& state, Descriptor desc, int scale,
                  const std::vector<Item>* items) {
    std::string out;
    // The widest field registered here has 128 characters, so the buffer need not grow while the
    // clock runs.
    out.reserve(160);
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        editField(desc, scale, (*items)[i], out);
        // Together with ClobberMemory this makes the compiler treat the characters as used, so it
        // cannot drop the edit.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        // The mask wraps 4095 + 1 to 0 without a division. It works only for a power of two and
        // for vectors of exactly kPoolSize elements.
        i = (i + 1) & (kPoolSize - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Accepted answers of one shape for one kind.
std::vector<std::string> answers(int kind, realbits::bench::Shape shape) {
    realbits::bench::AnswerMaker maker(kind, 777);
    std::vector<std::string> texts;
    // Counts valid answers, not tries: the mixed shape marks about one answer in a hundred
    // invalid, and those are replaced by further draws.
    while (texts.size() < kPoolSize) {
        bool valid = true;
        std::string text = maker.answer(shape, valid);
        if (valid) texts.push_back(text);
    }
    return texts;
}

// T selects which parseFreeReal is timed. Its result is kept from being optimized away but not
// checked, as the texts were filtered in answers().
template <class T>
void readOneValue(benchmark::State& state, const std::vector<std::string>* texts) {
    T target{};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(realbits::textio::parseFreeReal((*texts)[i], target));
        benchmark::DoNotOptimize(target);
        i = (i + 1) & (kPoolSize - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// `name` is only a label and must be kept in step with desc and scale by hand; "1p" in it goes
// with a scale of 1.
struct Use {
    const char* name;
    Descriptor desc;
    int scale;
};

// The descriptor and scale are copied into the benchmark, but items stays a pointer, so the vector
// must live until the benchmarks have run.
void add(const std::string& group, const Use& use, const std::vector<Item>* items) {
    benchmark::RegisterBenchmark((group + "/" + use.name).c_str(), editOneField, use.desc,
                                 use.scale, items);
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<Item> real4 = wholeRange(kReal4);
    static const std::vector<Item> real8 = wholeRange(kReal8);
    static const std::vector<Item> real16 = wholeRange(kReal16);
    static const std::vector<Item> real16Low = real16Moderate();
    static const std::vector<Item> real16High = real16Thousands();
    static const std::vector<Item> real4Small = belowTwo(kReal4);
    static const std::vector<Item> real8Small = belowTwo(kReal8);
    static const std::vector<Item> real16Small = belowTwo(kReal16);
    static const std::vector<Item> int4 = integers4();
    static const std::vector<Item> int8 = integers8();

    // As the labels show, the fourth value of a descriptor is the digit count after the point in
    // B32.32, and the fifth is the exponent width, the E2 of G15.7E2.
    const Use real4Uses[] = {{"1pE13.6", {'E', 13, 6}, 1},
                             {"1pE11.3", {'E', 11, 3}, 1},
                             {"G15.7E2", {'G', 15, 7, 1, 2}, 1},
                             {"B32.32", {'B', 32, 0, 32}, 0},
                             {"B32", {'B', 32}, 0}};
    const Use real8Uses[] = {{"1pE24.15", {'E', 24, 15}, 1},
                             {"E23.16", {'E', 23, 16}, 0},
                             {"1pD13.3", {'D', 13, 3}, 1},
                             {"1pD11.3", {'D', 11, 3}, 1},
                             {"G24.15E3", {'G', 24, 15, 1, 3}, 1},
                             {"B64.64", {'B', 64, 0, 64}, 0},
                             {"B64", {'B', 64}, 0}};
    const Use real16Uses[] = {{"1pE40.33", {'E', 40, 33}, 1},
                              {"1pD13.3", {'D', 13, 3}, 1},
                              {"1pD11.3", {'D', 11, 3}, 1},
                              {"G43.33E4", {'G', 43, 33, 1, 4}, 1}};
    const Use real16BitUses[] = {{"B128.128", {'B', 128, 0, 128}, 0}, {"B128", {'B', 128}, 0}};

    for (const Use& use : real4Uses)
        add("REAL(4)", use, &real4);
    // F10.7 has room for a sign, one digit, the point and 7 decimals, 10 characters in all, so it
    // needs values with a single digit before the point.
    add("REAL(4) below 2", {"F10.7", {'F', 10, 7}, 0}, &real4Small);
    add("REAL(4) below 2", {"F11.8", {'F', 11, 8}, 0}, &real4Small);
    for (const Use& use : real8Uses)
        add("REAL(8)", use, &real8);
    add("REAL(8) below 2", {"F20.16", {'F', 20, 16}, 0}, &real8Small);
    for (const Use& use : real16Uses) {
        add("REAL(16) whole range", use, &real16);
        add("REAL(16) exponent below 1000", use, &real16Low);
        add("REAL(16) exponent in the thousands", use, &real16High);
    }
    for (const Use& use : real16BitUses)
        add("REAL(16)", use, &real16);
    add("REAL(16) below 2", {"F36.33", {'F', 36, 33}, 0}, &real16Small);
    add("INTEGER(4)", {"I (computed width)", {'I', 0}, 0}, &int4);
    add("INTEGER(8)", {"I (computed width)", {'I', 0}, 0}, &int8);

    // Answer texts into each kind, per shape.
    static std::vector<std::vector<std::string>> texts;
    // The benchmarks keep the addresses of elements, so the vector must never reallocate: 3 kinds
    // times 8 shapes reserve 24 places. A further kind in the loop needs a larger factor here.
    texts.reserve(3 * std::size(realbits::bench::kShapes));
    for (int kind : {4, 8, 16}) {
        for (realbits::bench::Shape shape : realbits::bench::kShapes) {
            texts.push_back(answers(kind, shape));
            std::string name =
                "REAL(" + std::to_string(kind) + ") read/" + realbits::bench::shapeName(shape);
            using Reader = void (*)(benchmark::State&, const std::vector<std::string>*);
            // Any kind other than 4 and 8 falls to real16, so a new kind needs its own branch.
            Reader run = kind == 4   ? Reader{readOneValue<float>}
                         : kind == 8 ? Reader{readOneValue<double>}
                                     : Reader{readOneValue<realbits::real16>};
            benchmark::RegisterBenchmark(name.c_str(), run, &texts.back());
        }
    }

    // Initialize takes the library's own options out of argv; whatever is left is reported and
    // ends the program with 1 before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
