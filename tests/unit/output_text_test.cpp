// The characters of the records being built (OutputText): appends of texts of every short length,
// fills, cuts and pushes, the growth of its memory and the tail that holds its end apart while a
// statement appends, each step against a std::string that does the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "textio/record_writer.h"

namespace realbits::textio {
namespace {

// n characters that differ from their neighbours, so that a character copied to the wrong place
// or left out shows; `seed` makes texts of the same length differ.
std::string pattern(std::size_t n, std::size_t seed = 0) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k)
        text += static_cast<char>('A' + (k * 7 + seed) % 26);
    return text;
}

// The lengths that the short copies treat apart (none, 1, 2 to 3, 4 to 7, 8 to 16) and their
// edges, the longer copies, and the first memory's size and its doublings.
std::vector<std::size_t> lengths() {
    std::vector<std::size_t> n;
    for (std::size_t length = 0; length <= 40; ++length)
        n.push_back(length);
    for (std::size_t length : {255, 256, 257, 511, 512, 513, 1000})
        n.push_back(length);
    return n;
}

// A text and the std::string it must equal.
struct Checked {
    OutputText text;
    std::string model;

    void expectSame(const std::string& step) const {
        EXPECT_EQ(text.view(), model) << step;
        EXPECT_EQ(text.size(), model.size()) << step;
        EXPECT_EQ(text.empty(), model.empty()) << step;
    }
};

TEST(OutputText, AppendsOfEveryLengthAfterEveryStartKeepEveryCharacter) {
    for (std::size_t start : {0, 1, 5, 250, 256}) {
        for (std::size_t n : lengths()) {
            const std::string where =
                "a text of " + std::to_string(start) + " and " + std::to_string(n) + " more";
            const std::string text = pattern(n, start);
            // By pointer and length, as a text, and through a tail.
            Checked checked[3];
            for (Checked& c : checked) {
                c.text.append(pattern(start, 1));
                c.model = pattern(start, 1);
                c.model += text;
            }
            checked[0].text.append(text.data(), n);
            checked[1].text.append(std::string_view(text));
            OutputText::Tail tail(checked[2].text);
            tail.append(text.data(), n);
            EXPECT_EQ(tail.size(), start + n) << where;
            tail.close();
            for (const Checked& c : checked)
                c.expectSame(where);
        }
    }
}

TEST(OutputText, FillsPushesAndCutsAsAStringDoes) {
    enum class Op { Fill, Push, Resize, Clear };
    struct Step {
        Op op;
        std::size_t n;
        char c;  // for Resize, 0: the default fill, a blank
    };
    const Step steps[] = {
        {Op::Fill, 3, '-'},     {Op::Push, 1, 'p'},
        {Op::Fill, 300, '='},   {Op::Resize, 10, 'x'},  // a cut fills nothing
        {Op::Resize, 600, 0},   {Op::Resize, 700, 'x'},
        {Op::Resize, 700, 'y'}, {Op::Push, 400, 'q'},  // across a doubling of the memory
        {Op::Clear, 0, 0},      {Op::Push, 1, 'r'},
        {Op::Resize, 0, 'x'},   {Op::Fill, 0, 'z'},
    };
    Checked c;
    std::size_t index = 0;
    for (const Step& step : steps) {
        switch (step.op) {
            case Op::Fill:
                c.text.append(step.n, step.c);
                c.model.append(step.n, step.c);
                break;
            case Op::Push:
                for (std::size_t k = 0; k < step.n; ++k) {
                    c.text.push_back(step.c);
                    c.model.push_back(step.c);
                }
                break;
            case Op::Resize:
                if (step.c == 0) {
                    c.text.resize(step.n);
                } else {
                    c.text.resize(step.n, step.c);
                }
                c.model.resize(step.n, step.c == 0 ? ' ' : step.c);
                break;
            case Op::Clear:
                c.text.clear();
                c.model.clear();
                break;
        }
        c.expectSame("step " + std::to_string(index++));
    }
}

// Its memory serves statement after statement: a cleared text does not take new memory for
// what fits in the old.
TEST(OutputText, ClearKeepsTheMemory) {
    OutputText text;
    text.append(pattern(1000));
    const char* memory = text.data();
    text.clear();
    EXPECT_TRUE(text.empty());
    text.append(pattern(1000, 3));
    EXPECT_EQ(text.data(), memory);
    EXPECT_EQ(text.view(), pattern(1000, 3));
}

// A text that has not taken memory yet has none; appending nothing to it, filling it with no
// characters or cutting it to 0, directly or through a tail, leaves it so (the fill of none once
// handed the C library's fill a null place, which is undefined even for no characters).
TEST(OutputText, NothingAppendedToATextWithoutMemoryLeavesItWithout) {
    struct Nothing {
        const char* name;
        std::function<void(OutputText&)> apply;
    };
    const std::vector<Nothing> nothings = {
        {"fill of none", [](OutputText& t) { t.append(0, 'x'); }},
        {"no characters", [](OutputText& t) { t.append("abc", 0); }},
        {"an empty text", [](OutputText& t) { t.append(std::string_view()); }},
        {"cut to 0", [](OutputText& t) { t.resize(0, 'x'); }},
        {"clear", [](OutputText& t) { t.clear(); }},
        {"tail: fill of none, an empty text",
         [](OutputText& t) {
             OutputText::Tail tail(t);
             tail.append(0, 'x');
             tail.append(std::string_view());
             tail.close();
         }},
    };
    for (const Nothing& nothing : nothings) {
        OutputText text;
        nothing.apply(text);
        EXPECT_TRUE(text.empty()) << nothing.name;
        EXPECT_EQ(text.view(), "") << nothing.name;
        EXPECT_EQ(text.data(), nullptr) << nothing.name;
        // Its first characters take memory as on any new text.
        text.append(3, '-');
        text.append("ab");
        EXPECT_EQ(text.view(), "---ab") << nothing.name;
    }
}

// The appends through a tail, the memory grown on the way included, are the text's when the
// tail closes (nothing else uses the text while it is open).
TEST(OutputTextTail, HandsItsAppendsToTheTextWhenItCloses) {
    for (std::size_t start : {0, 3, 250}) {
        Checked c;
        c.text.append(pattern(start));
        c.model = pattern(start);
        OutputText::Tail tail(c.text);
        for (std::size_t n : {2, 9, 17, 40, 300, 0, 1}) {
            tail.append(pattern(n, n));
            tail.append(n, '.');
            c.model += pattern(n, n) + std::string(n, '.');
            EXPECT_EQ(tail.size(), c.model.size()) << start;
        }
        tail.close();
        c.expectSame("after a tail on a text of " + std::to_string(start));
        // The text goes on from there, with the memory the tail grew.
        c.text.append(pattern(600, 5));
        c.model += pattern(600, 5);
        c.expectSame("appended after the tail, on a text of " + std::to_string(start));
    }
}

}  // namespace
}  // namespace realbits::textio
