/*
 * Turns a layout text into the item lists that a record writer walks. The Layout constructor runs
 * Parser::parse over the text with one forward cursor, then derives from the items a second list,
 * the steps, in which writtenOut has replaced small groups by their copies. The two ends of a
 * group refer to each other by index, so these indexes are set anew once items have moved. A
 * layout whose data items are all texts, with no positioning and no group left, is reduced further
 * to widths and line ends. A malformed text leaves through an exception from Parser::fail, so no
 * half-built Layout comes into being.
 */
#include "textio/layout.h"

#include <stdexcept>
#include <string>

namespace realbits::textio {
namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One object reads one text once: parse does not set the cursor back, and names_ is null until
// parse sets it. The text is viewed, not copied, so it must outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Groups are handled with a stack of the indexes of their open items instead of recursion. The
    // loop ends at the ")" that finds this stack empty; a text that runs out before that fails.
    std::vector<LayoutItem> parse(int& revertIndex, std::vector<std::string>& names) {
        names_ = &names;
        skipBlanks();
        expect('(');
        std::vector<LayoutItem> items;
        std::vector<int> open;
        revertIndex = 0;
        for (;;) {
            // Commas count as blanks here, so items may stand without a comma between them
            // ("1PE11.3") or with several.
            skipSeparators();
            if (atEnd()) fail();
            char c = peek();
            if (c == ')') {
                ++pos_;
                if (open.empty()) break;
                int begin = open.back();
                open.pop_back();
                LayoutItem close{LayoutItem::Kind::GroupClose};
                close.match = begin;
                // The close item lands at the present size of the list, so this must be set before
                // it is appended. For "(a, 2(a1, a))" the open item 1 and the close item 4 get
                // each other's index.
                items[static_cast<std::size_t>(begin)].match = static_cast<int>(items.size());
                items.push_back(close);
                continue;
            }
            bool negative = false;
            if (c == '-' || c == '+') {
                negative = c == '-';
                ++pos_;
                skipBlanks();
            }
            // -1 means that no number was written, which is not the same as 0: "0P" sets the scale
            // factor back to 0, while "P" alone fails.
            int number = -1;
            if (!atEnd() && isDigit(peek())) number = readNumber();
            skipBlanks();
            if (atEnd()) fail();
            c = upper(peek());
            if (negative && c != 'P') fail();
            // A repeat count (or the n of nX) is at least 1.
            if (number == 0 && c != 'P') fail();
            if (c == '(') {
                ++pos_;
                LayoutItem group{LayoutItem::Kind::GroupOpen};
                group.count = number < 0 ? 1 : number;
                // Tested before the push below, while an empty stack still shows that this group
                // is on the outer level. Later outer groups overwrite the index, so the last one
                // stays.
                if (open.empty()) revertIndex = static_cast<int>(items.size());
                open.push_back(static_cast<int>(items.size()));
                items.push_back(group);
            } else if (c == '/') {
                ++pos_;
                LayoutItem end{LayoutItem::Kind::RecordEnd};
                end.count = number < 0 ? 1 : number;
                items.push_back(end);
            } else if (c == '\\') {
                ++pos_;
                if (number >= 0) fail();
                items.push_back(LayoutItem{LayoutItem::Kind::NoAdvance});
            } else if (c == 'P') {
                ++pos_;
                if (number < 0) fail();
                LayoutItem scale{LayoutItem::Kind::Scale};
                scale.count = negative ? -number : number;
                items.push_back(scale);
            } else if (c == 'X') {
                ++pos_;
                LayoutItem skip{LayoutItem::Kind::Skip};
                skip.count = number < 0 ? 1 : number;
                items.push_back(skip);
            } else if (c == 'T') {
                ++pos_;
                if (number >= 0) fail();
                skipBlanks();
                LayoutItem tab{LayoutItem::Kind::Tab};
                tab.count = readNumber();
                if (tab.count < 1) fail();
                items.push_back(tab);
            } else {
                LayoutItem data = parseData(c);
                // A repeated data item is stored as that many items, so "2a3" gives A3 A3 and its
                // count stays 1. Record ends and groups keep their number in count instead.
                int repeat = number < 0 ? 1 : number;
                for (int i = 0; i < repeat; ++i)
                    items.push_back(data);
            }
        }
        // Only blanks may follow the final ")".
        skipBlanks();
        if (!atEnd()) fail();
        return items;
    }

  private:
    // Entered with the cursor still on the letter. Any character that starts no item ends in the
    // default case, such as the ")" of "(3)", where a number has nothing to repeat.
    LayoutItem parseData(char letter) {
        LayoutItem data{LayoutItem::Kind::Data};
        data.letter = letter;
        ++pos_;
        switch (letter) {
            case 'A':
                // Blanks do not end an item, so "a 2a3" is read as A2 and A3; only a comma after
                // the first "a" makes the 2 a repeat count.
                data.w = optionalWidth(data.wComputed, data.wName);
                break;
            case 'I':
            case 'B':
                data.w = optionalWidth(data.wComputed, data.wName);
                if (data.w < 0 && !data.wComputed && letter == 'I') fail();
                // A "." after a B without a width is left to the main loop, which fails on it.
                if (data.w >= 0 || data.wComputed) {
                    skipBlanks();
                    if (!atEnd() && peek() == '.') {
                        ++pos_;
                        skipBlanks();
                        data.m = widthOrComputed(data.mComputed, data.mName);
                    }
                }
                break;
            case 'E':
            case 'D':
            case 'F':
            case 'G':
                data.w = widthOrComputed(data.wComputed, data.wName);
                skipBlanks();
                expect('.');
                skipBlanks();
                data.d = readNumber();
                skipBlanks();
                // After F an "E" starts the next item, so "F8.3E11.3" is two items. After the
                // other letters it belongs to this one: "E11.3 E11.3" without a comma takes 11 as
                // the exponent digits and then fails at the second ".".
                if (letter != 'F' && !atEnd() && upper(peek()) == 'E') {
                    ++pos_;
                    skipBlanks();
                    data.e = readNumber();
                }
                break;
            default:
                fail();
        }
        return data;
    }

    // Returns -1 and leaves the cursor on the next character when neither a digit nor "<" follows.
    int optionalWidth(bool& computed, int& name) {
        skipBlanks();
        if (atEnd()) return -1;
        if (peek() == '<' || isDigit(peek())) {
            return widthOrComputed(computed, name);
        }
        return -1;
    }

    // A number, or <name>: a width computed when the statement runs, known by its name.
    int widthOrComputed(bool& computed, int& name) {
        skipBlanks();
        if (!atEnd() && peek() == '<') {
            std::size_t close = text_.find('>', pos_);
            if (close == std::string_view::npos || close == pos_ + 1) fail();
            std::string_view found = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            // The 0 returned for a computed width is only a placeholder; the flag tells it from a
            // written 0.
            computed = true;
            name = nameIndex(found);
            return 0;
        }
        return readNumber();
    }

    // Names are compared exactly as they stand between the brackets, so blanks and case count. A
    // name used twice gets one index, and the order of first appearance is kept.
    int nameIndex(std::string_view name) {
        for (std::size_t i = 0; i < names_->size(); ++i) {
            if ((*names_)[i] == name) return static_cast<int>(i);
        }
        names_->emplace_back(name);
        return static_cast<int>(names_->size() - 1);
    }

    // Blanks between and after the digits are consumed too, so "1 1 . 3" gives 11 and stops at the
    // point.
    int readNumber() {
        if (atEnd() || !isDigit(peek())) fail();
        long value = 0;
        while (!atEnd() && (isDigit(peek()) || peek() == ' ')) {
            if (peek() != ' ') value = value * 10 + (peek() - '0');
            // Checked at each digit, so the value stays below 327680 before it fails and cannot
            // overflow, however long the run of digits.
            if (value > 32767) fail();
            ++pos_;
        }
        return static_cast<int>(value);
    }

    void skipBlanks() {
        while (!atEnd() && peek() == ' ')
            ++pos_;
    }
    void skipSeparators() {
        while (!atEnd() && (peek() == ' ' || peek() == ','))
            ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void expect(char c) {
        if (atEnd() || peek() != c) fail();
        ++pos_;
    }
    [[noreturn]] void fail() const {
        throw std::invalid_argument("not a layout: \"" + std::string(text_) + "\"");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<std::string>* names_ = nullptr;
};

// A group is written out as its copies when they come to at most this many items.
constexpr std::size_t kMaxWrittenOut = 64;

// The items from `begin` to `end` (a range of whole groups) with the groups of few items written
// out; `revertAt` receives the position of the item at `revertIndex` when it lies in the range.
std::vector<LayoutItem> writtenOut(const std::vector<LayoutItem>& items, std::size_t begin,
                                   std::size_t end, std::size_t revertIndex, int& revertAt) {
    std::vector<LayoutItem> out;
    for (std::size_t i = begin; i < end;) {
        const LayoutItem& item = items[i];
        if (i == revertIndex) revertAt = static_cast<int>(out.size());
        if (item.kind != LayoutItem::Kind::GroupOpen) {
            out.push_back(item);
            ++i;
            continue;
        }
        // The index is one into the original list, which stays unchanged here. The open and close
        // items copied to the result still carry these old indexes until the constructor replaces
        // them.
        auto close = static_cast<std::size_t>(item.match);
        // The revert index names a group of the outer level whenever there are groups, so a nested
        // call cannot meet it.
        int unused = 0;
        std::vector<LayoutItem> inner = writtenOut(items, i + 1, close, revertIndex, unused);
        // A group that still holds a group is kept even when its copies would be few. In
        // "2(a,100(a))" the inner 100 copies exceed the limit, so the inner group stays and the
        // outer one with it.
        bool flat = true;
        for (const LayoutItem& step : inner)
            flat = flat && step.kind != LayoutItem::Kind::GroupOpen;
        if (flat && inner.size() * static_cast<std::size_t>(item.count) <= kMaxWrittenOut) {
            for (int copy = 0; copy < item.count; ++copy)
                out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(item);
            out.insert(out.end(), inner.begin(), inner.end());
            out.push_back(items[close]);
        }
        i = close + 1;
    }
    return out;
}

}  // namespace

Layout::Layout(std::string_view text) : text_(text) {
    Parser parser(text_);
    items_ = parser.parse(revertIndex_, widthNames_);
    bool groups = false;
    for (LayoutItem& item : items_) {
        if (item.kind == LayoutItem::Kind::Data) hasData_ = true;
        item.wholeText = item.kind == LayoutItem::Kind::Data && item.letter == 'A' && item.w < 0 &&
                         !item.wComputed;
        groups = groups || item.kind == LayoutItem::Kind::GroupOpen;
        positions_ =
            positions_ || item.kind == LayoutItem::Kind::Tab || item.kind == LayoutItem::Kind::Skip;
    }
    if (!groups) {
        // The swap leaves items_ empty, which is how items() knows to hand out the steps.
        steps_.swap(items_);  // the items are the steps: one vector serves as both
        stepRevertIndex_ = revertIndex_;
    } else {
        steps_ = writtenOut(items_, 0, items_.size(), static_cast<std::size_t>(revertIndex_),
                            stepRevertIndex_);
        // The groups that stay name each other by their new positions.
        std::vector<int> open;
        // Whole groups were either kept or dissolved, so the remaining open and close items still
        // nest and the stack is never empty at a close.
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            if (steps_[i].kind == LayoutItem::Kind::GroupOpen) {
                open.push_back(static_cast<int>(i));
            } else if (steps_[i].kind == LayoutItem::Kind::GroupClose) {
                steps_[i].match = open.back();
                steps_[static_cast<std::size_t>(open.back())].match = static_cast<int>(i);
                open.pop_back();
            }
        }
    }
    // Judged on the steps, not the items: a group that was written out no longer stands in the
    // way, and each of its copies counts in dataSteps_.
    textsOnly_ = !positions_;
    for (const LayoutItem& step : steps_) {
        switch (step.kind) {
            case LayoutItem::Kind::Data:
                textsOnly_ = textsOnly_ && step.letter == 'A' && !step.wComputed;
                ++dataSteps_;
                break;
            case LayoutItem::Kind::Scale:
            case LayoutItem::Kind::RecordEnd:
            case LayoutItem::Kind::NoAdvance:
                break;
            case LayoutItem::Kind::Tab:
            case LayoutItem::Kind::Skip:
            case LayoutItem::Kind::GroupOpen:
            case LayoutItem::Kind::GroupClose:
                textsOnly_ = false;
                break;
        }
    }
    if (!textsOnly_) return;
    // The entry for what comes before the first text is made even when nothing does, so back()
    // below is valid from the first step on. "(//,a,\)" gives two entries: two line ends, then a
    // text without a width whose noAdvance is set.
    textFields_.emplace_back();
    for (const LayoutItem& step : steps_) {
        if (step.kind == LayoutItem::Kind::Data) {
            textFields_.push_back({step.w, 0, false});
        } else if (step.kind == LayoutItem::Kind::RecordEnd) {
            // Adds the repeat count, so "3/" and "///" come to the same three line ends.
            textFields_.back().lineEnds += step.count;
        } else if (step.kind == LayoutItem::Kind::NoAdvance) {
            textFields_.back().noAdvance = true;
        }
    }
}

}  // namespace realbits::textio
