#include "textio/layout.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace realbits::textio {
namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<LayoutItem> parse(int& revertIndex, std::vector<std::string>& names) {
        names_ = &names;
        skipBlanks();
        expect('(');
        std::vector<LayoutItem> items;
        std::vector<int> open;
        revertIndex = 0;
        for (;;) {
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
            int number = -1;
            if (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) number = readNumber();
            skipBlanks();
            if (atEnd()) fail();
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
            if (negative && c != 'P') fail();
            // A repeat count (or the n of nX) is at least 1.
            if (number == 0 && c != 'P') fail();
            if (c == '(') {
                ++pos_;
                LayoutItem group{LayoutItem::Kind::GroupOpen};
                group.count = number < 0 ? 1 : number;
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
                int repeat = number < 0 ? 1 : number;
                for (int i = 0; i < repeat; ++i)
                    items.push_back(data);
            }
        }
        skipBlanks();
        if (!atEnd()) fail();
        return items;
    }

  private:
    LayoutItem parseData(char letter) {
        LayoutItem data{LayoutItem::Kind::Data};
        data.letter = letter;
        ++pos_;
        switch (letter) {
            case 'A':
                data.w = optionalWidth(data.wComputed, data.wName);
                break;
            case 'I':
            case 'B':
                data.w = optionalWidth(data.wComputed, data.wName);
                if (data.w < 0 && !data.wComputed && letter == 'I') fail();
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
                if (letter != 'F' && !atEnd() && std::toupper(peek()) == 'E') {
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

    int optionalWidth(bool& computed, int& name) {
        skipBlanks();
        if (atEnd()) return -1;
        if (peek() == '<' || std::isdigit(static_cast<unsigned char>(peek()))) {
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
            computed = true;
            name = nameIndex(found);
            return 0;
        }
        return readNumber();
    }

    int nameIndex(std::string_view name) {
        for (std::size_t i = 0; i < names_->size(); ++i) {
            if ((*names_)[i] == name) return static_cast<int>(i);
        }
        names_->emplace_back(name);
        return static_cast<int>(names_->size() - 1);
    }

    int readNumber() {
        if (atEnd() || !std::isdigit(static_cast<unsigned char>(peek()))) fail();
        long value = 0;
        while (!atEnd() && (std::isdigit(static_cast<unsigned char>(peek())) || peek() == ' ')) {
            if (peek() != ' ') value = value * 10 + (peek() - '0');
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

}  // namespace

Layout::Layout(std::string_view text) : text_(text) {
    Parser parser(text_);
    items_ = parser.parse(revertIndex_, widthNames_);
    for (const LayoutItem& item : items_) {
        if (item.kind == LayoutItem::Kind::Data) hasData_ = true;
    }
}

}  // namespace realbits::textio
