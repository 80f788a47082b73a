// The layout notation as parsed: which items a layout text gives, where the walk goes back to at
// the final ")", and which texts are refused.
#include "textio/layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/test_names.h"

namespace realbits::textio {
namespace {

using realbits::testing::namedBy;

// The items of a layout in a short notation of their own: "A8", "I<w>" (computed width), "1P",
// "T49", "4X", "2/", "\", "8(" and ")".
std::string describe(const Layout& layout) {
    std::string out;
    for (const LayoutItem& item : layout.items()) {
        if (!out.empty()) out += ' ';
        switch (item.kind) {
            case LayoutItem::Kind::Data:
                out += item.letter;
                if (item.wComputed) {
                    out += "<" + layout.widthNames().at(static_cast<std::size_t>(item.wName)) + ">";
                } else if (item.w >= 0) {
                    out += std::to_string(item.w);
                }
                if (std::string("EDFG").find(item.letter) != std::string::npos) {
                    out += "." + std::to_string(item.d);
                    if (item.e > 0) out += "E" + std::to_string(item.e);
                } else if (item.mComputed) {
                    out +=
                        ".<" + layout.widthNames().at(static_cast<std::size_t>(item.mName)) + ">";
                } else if (item.m >= 0) {
                    out += "." + std::to_string(item.m);
                }
                break;
            case LayoutItem::Kind::Scale:
                out += std::to_string(item.count) + "P";
                break;
            case LayoutItem::Kind::Tab:
                out += "T" + std::to_string(item.count);
                break;
            case LayoutItem::Kind::Skip:
                out += std::to_string(item.count) + "X";
                break;
            case LayoutItem::Kind::RecordEnd:
                out += std::to_string(item.count) + "/";
                break;
            case LayoutItem::Kind::NoAdvance:
                out += "\\";
                break;
            case LayoutItem::Kind::GroupOpen:
                out += std::to_string(item.count) + "(";
                break;
            case LayoutItem::Kind::GroupClose:
                out += ")";
                break;
        }
    }
    return out;
}

struct ParseCase {
    const char* text;
    const char* items;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.text;
}

class LayoutParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LayoutParse, GivesTheseItems) {
    EXPECT_EQ(describe(Layout(GetParam().text)), GetParam().items) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutParse,
    ::testing::Values(
        // A scale factor in front of E, D or F is an item of its own.
        ParseCase{"(a, 1pE11.3, 4x,1pE11.3,a, t49,a,I4/)", "A 1P E11.3 4X 1P E11.3 A T49 A I4 1/"},
        ParseCase{"(a, 0pf36.33, a)", "A 0P F36.33 A"},
        ParseCase{"(a, 1pD13.3, 4x,1pD11.3, a,/)", "A 1P D13.3 4X 1P D11.3 A 1/"},
        // Record items without commas between them.
        ParseCase{"(//,a,\\)", "1/ 1/ A \\"}, ParseCase{"(/a\\)", "1/ A \\"},
        ParseCase{"(a, 2/, 3x, t3)", "A 2/ 3X T3"}, ParseCase{"(8(a8,a1,\\))", "8( A8 A1 \\ )"},
        // A repeat count in front of a data descriptor gives that many descriptors.
        ParseCase{"(3a2)", "A2 A2 A2"},
        // Blanks anywhere are ignored, letters may be of either case.
        ParseCase{" ( A , 2 a3 ,1 P e 1 1 . 3 ) ", "A A3 A3 1P E11.3"}, ParseCase{"(I1 2)", "I12"},
        ParseCase{"(e23.16, D13.3, g15.7e2)", "E23.16 D13.3 G15.7E2"},
        ParseCase{"(I4, i4.2, B, b8, B8.8)", "I4 I4.2 B B8 B8.8"},
        // Computed widths.
        ParseCase{"(a,I<wT>)", "A I<wT>"}, ParseCase{"(B<n>.<n>)", "B<n>.<n>"},
        ParseCase{"(B<n>)", "B<n>"}, ParseCase{"(I<a>, B<b>.<a>)", "I<a> B<b>.<a>"},
        // Nothing at all is a layout too: it writes one empty record.
        ParseCase{"()", ""}),
    namedBy<ParseCase>([](const ParseCase& c) { return c.text; }));

struct RevertCase {
    const char* text;
    int revertIndex;
};

class LayoutRevert : public ::testing::TestWithParam<RevertCase> {};

// The walk goes back to the last group of the outer level, or to the start.
TEST_P(LayoutRevert, GoesBackToTheLastOuterGroup) {
    Layout layout(GetParam().text);
    EXPECT_EQ(layout.revertIndex(), GetParam().revertIndex) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutRevert,
                         ::testing::Values(RevertCase{"(a, a)", 0},
                                           // A (  A  )  (  A2  )
                                           RevertCase{"(a, (a), (a2))", 4},
                                           // A 2(  A1  (  A  )  )  A: the inner group is not
                                           // of the outer level.
                                           RevertCase{"(a, 2(a1,(a)), a)", 1}),
                         namedBy<RevertCase>([](const RevertCase& c) { return c.text; }));

TEST(Layout, GroupOpenAndCloseNameEachOther) {
    // 0:A 1:2( 2:A1 3:( 4:A 5:) 6:) 7:A
    Layout layout("(a, 2(a1,(a)), a)");
    const auto& items = layout.items();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[1].match, 6);
    EXPECT_EQ(items[6].match, 1);
    EXPECT_EQ(items[3].match, 5);
    EXPECT_EQ(items[5].match, 3);
}

TEST(Layout, NamesEachComputedWidthOnceInTheOrderOfItsFirstAppearance) {
    EXPECT_EQ(Layout("(/,a,I<wEs>,a,I<wE>,a)").widthNames(),
              (std::vector<std::string>{"wEs", "wE"}));
    EXPECT_EQ(Layout("(B<n>.<n>)").widthNames(), std::vector<std::string>{"n"});
    EXPECT_TRUE(Layout("(a, I4)").widthNames().empty());
}

TEST(Layout, TellsWhetherItHasDataDescriptors) {
    EXPECT_TRUE(Layout("(/,a)").hasDataItems());
    EXPECT_FALSE(Layout("(//, 3x, \\)").hasDataItems());
}

class NotALayout : public ::testing::TestWithParam<const char*> {};

TEST_P(NotALayout, IsRefused) {
    EXPECT_THROW(Layout{GetParam()}, std::invalid_argument) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts, NotALayout,
                         ::testing::Values("", "a", "(a", "(a))", "(a)x", "((a)", "(q)", "('text')",
                                           "(I)", "(E11)", "(E11.)", "(F8.2E2)", "(a8.2)", "(T)",
                                           "(3T4)", "(T0)", "(2\\)", "(P)", "(-1a)", "(I<w)",
                                           "(I<>)", "(0a)", "(0(a))", "(0/)", "(0x)", "(I40000)"),
                         namedBy<const char*>([](const char* text) { return text; }));

}  // namespace
}  // namespace realbits::textio
