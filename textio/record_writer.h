// Write statements: a layout (or none: list-directed) and items, rendered into records for the
// console, the result file or a text variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/item.h"
#include "textio/layout.h"
#include "textio/result_file.h"

namespace realbits::textio {

enum class Sink { Console, ResultFile };

// The value of a computed width, "<name>" in the statement's layout.
struct Width {
    std::string_view name;
    int value;
};

// The characters of the records being built: a growing buffer whose appends of short texts,
// the most frequent thing a statement does, stay inline. Its memory serves statement after
// statement: `clear` keeps it. A text takes memory with its first character; until then it has
// none (data() is null), and appending nothing, filling with no characters or cutting to 0 leave
// it so.
class OutputText {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::string_view view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }

    void append(const char* text, std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        copy(data_.get() + size_, text, n);
        size_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(std::size_t n, char c) {
        if (capacity_ - size_ < n) grow(n);
        fill(data_.get() + size_, c, n);
        size_ += n;
    }
    void push_back(char c) {
        if (size_ == capacity_) grow(1);
        data_[size_++] = c;
    }
    // Cuts the text to n characters, or fills it up to n with c.
    void resize(std::size_t n, char c = ' ') {
        if (n > size_) {
            append(n - size_, c);
        } else {
            size_ = n;
        }
    }

    // The end of the text, held apart while one statement appends to it: its appends work on
    // the tail's own copy of the text's place and size, which a write of characters cannot
    // change, rather than on the text's members. `close` hands the size back; nothing else may
    // use the text while a tail is open.
    class Tail {
      public:
        explicit Tail(OutputText& text)
            : text_(text), data_(text.data_.get()), size_(text.size_), capacity_(text.capacity_) {}
        std::size_t size() const { return size_; }
        void append(const char* text, std::size_t n) {
            if (capacity_ - size_ < n) grow(n);
            copy(data_ + size_, text, n);
            size_ += n;
        }
        void append(std::string_view text) { append(text.data(), text.size()); }
        void append(std::size_t n, char c) {
            if (capacity_ - size_ < n) grow(n);
            fill(data_ + size_, c, n);
            size_ += n;
        }
        void close() { text_.size_ = size_; }

      private:
        void grow(std::size_t n) {
            close();
            text_.grow(n);
            data_ = text_.data_.get();
            capacity_ = text_.capacity_;
        }

        OutputText& text_;
        char* data_;
        std::size_t size_;
        std::size_t capacity_;
    };

  private:
    // n characters c. A fill of none changes nothing, also on a text that has taken no memory yet
    // (whose place is no place: the C library's fill may not be given it, even for nothing).
    static void fill(char* to, char c, std::size_t n) {
        if (n > 0) std::memset(to, c, n);
    }
    static void copy(char* to, const char* from, std::size_t n) {
        if (n <= 16) {
            copyShort(to, from, n);
        } else {
            std::memcpy(to, from, n);
        }
    }
    // Up to 16 characters with at most two loads and stores of each width.
    static void copyShort(char* to, const char* from, std::size_t n) {
        if (n >= 8) {
            copyEnds<std::uint64_t>(to, from, n);
        } else if (n >= 4) {
            copyEnds<std::uint32_t>(to, from, n);
        } else if (n >= 2) {
            copyEnds<std::uint16_t>(to, from, n);
        } else if (n == 1) {
            *to = *from;
        }
    }
    // The first and the last sizeof(Word) of n characters, which together are all of them.
    template <class Word>
    static void copyEnds(char* to, const char* from, std::size_t n) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    }
    void grow(std::size_t n);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The record being built, kept at the end of an output text (the statement's records on their
// way to the sink, or a text variable): a current column (1 = the first character) and a
// high-water column (the last column a field has written; the record's length).
class OutputRecord {
  public:
    // Begins a record at the end of `out`: one that grows, or one of a text variable's fixed
    // length, filled with blanks.
    void begin(OutputText& out, std::size_t fixedLength = 0) {
        out_ = &out;
        base_ = out.size();
        fixedLength_ = fixedLength;
        if (fixedLength_ > 0) out.append(fixedLength_, ' ');
        column_ = 1;
        highWater_ = 0;
    }
    // Writes `field` from the current column on, replacing what stands there.
    void put(std::string_view field);
    // Whether the current column is at the end of the output text, so that a field's editor can
    // append to it directly and `appended` take note of it; otherwise a field goes through put.
    bool atEnd() const {
        return fixedLength_ == 0 && base_ + static_cast<std::size_t>(column_ - 1) == out_->size();
    }
    void appended() {
        column_ = static_cast<int>(out_->size() - base_) + 1;
        if (column_ - 1 > highWater_) highWater_ = column_ - 1;
    }
    void tab(int column) { column_ = column; }
    void skip(int columns) { column_ += columns; }
    // Cuts the output text after the record's last written column.
    void finish() {
        std::size_t end = base_ + static_cast<std::size_t>(highWater_);
        if (fixedLength_ == 0 && out_->size() != end) out_->resize(end);
    }

    int column() const { return column_; }
    int highWater() const { return highWater_; }
    // Where the record starts in its output text.
    std::size_t start() const { return base_; }

  private:
    OutputText* out_ = nullptr;
    std::size_t base_ = 0;
    std::size_t fixedLength_ = 0;  // a text variable's length; 0 for a record that grows
    int column_ = 1;
    int highWater_ = 0;
};

class RecordWriter {
  public:
    RecordWriter(os::System& system, ResultFile& resultFile)
        : system_(system), resultFile_(resultFile), consoleLineEnd_(system.consoleLineEnd()) {}

    // The ways a statement can go through its layout, each doing less than the one after it, all
    // giving the same records:
    // - Texts: a statement of texts, no more than its layout has A items, where the layout holds
    //   only those, record ends, "\" and scale factors: the texts and the line ends between them
    //   in one pass;
    // - Appending: a layout without T and X, whose fields each follow the last: the statement's
    //   records appended as they come, with only the start of the current one to keep;
    // - Columns: any statement, through the current record's columns.
    // A statement can take any way from its fastest on.
    enum class Way { Texts, Appending, Columns };
    static Way fastestWay(const Layout& layout, std::span<const Item> items,
                          std::span<const Width> widths) {
        if (layout.positions()) return Way::Columns;
        if (layout.textsOnly() && widths.empty() && items.size() <= layout.dataSteps() &&
            allTexts(items)) {
            return Way::Texts;
        }
        return Way::Appending;
    }

    // One write statement by a layout, the fastest way. `widths` gives the value of each computed
    // width by its name; a layout and widths whose names differ are a fault of the program
    // (std::logic_error), a value outside 0 to 32767 is failure 68.
    void writeFormatted(Sink sink, const Layout& layout, std::initializer_list<Item> items,
                        std::initializer_list<Width> widths = {}) {
        writeFormatted(sink, layout, std::span<const Item>(items.begin(), items.size()),
                       std::span<const Width>(widths.begin(), widths.size()));
    }
    void writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths = {}) {
        write(sink, layout, items, widths, fastestWay(layout, items, widths));
    }
    // The same by `way`, which must be the statement's fastest way or one after it (one before is
    // a fault of the program: std::logic_error).
    void writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths, Way way);

    // One list-directed write statement; the items may be none.
    void writeListDirected(Sink sink, std::initializer_list<Item> items);
    void writeListDirected(Sink sink, std::span<const Item> items);

    // One write statement into the text variable `text`, its single record: the text is filled
    // with blanks, then the fields are written into it; its length does not change.
    void writeInternal(std::string& text, const Layout& layout, std::initializer_list<Item> items,
                       std::initializer_list<Width> widths = {});

    ResultFile& resultFile() { return resultFile_; }

  private:
    class AppendedRecords;
    class ColumnRecords;
    static bool allTexts(std::span<const Item> items) {
        for (const Item& item : items) {
            if (!item.isText()) return false;
        }
        return true;
    }
    void write(Sink sink, const Layout& layout, std::span<const Item> items,
               std::span<const Width> widths, Way way) {
        switch (way) {
            case Way::Texts:
                return writeTexts(sink, layout, items);
            case Way::Appending:
                return writeAppending(sink, layout, items, widths);
            case Way::Columns:
                return writeByColumns(sink, layout, items, widths);
        }
    }
    void writeTexts(Sink sink, const Layout& layout, std::span<const Item> items);
    void writeAppending(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths);
    void writeByColumns(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths);
    // The one walk through a layout's steps, for either way of placing the fields and ending the
    // records (AppendedRecords, ColumnRecords). Returns whether the statement's last record goes
    // without line end.
    template <class Records>
    bool walk(Records& records, const Layout& layout, std::span<const Item> items,
              std::span<const Width> widths);
    // The walk by columns, shared by the statements to a sink and into a text variable.
    bool walkByColumns(ColumnRecords& records, const Layout& layout, std::span<const Item> items,
                       std::span<const Width> widths);
    int numericField(const LayoutItem& item, int w, int m, int scale, const Item& value);
    // The line end of a record for the sink: CR LF in the result file, the console's own (the
    // operating system's to give) on the console.
    std::string_view lineEndOf(Sink sink) const {
        return sink == Sink::ResultFile ? os::kFileLineEnd : consoleLineEnd_;
    }
    // Sends the pending records to the sink (nothing when there are none).
    [[gnu::always_inline]] inline void deliverPending(Sink sink);
    // A failure of a statement: its records before the one being built (which starts at
    // `recordStart` in the pending text) go out, then the report ends the run.
    [[noreturn, gnu::cold, gnu::noinline]] void fail(Sink sink, std::size_t recordStart,
                                                     int number);

    os::System& system_;
    ResultFile& resultFile_;
    std::string_view consoleLineEnd_;
    OutputText pending_;   // the records of the running statement, not yet delivered
    OutputText internal_;  // the record of an internal write
    OutputRecord record_;  // the statement's current record, on the way by columns
    std::string field_;    // the field being written
    std::vector<int> groupCounts_;
};

}  // namespace realbits::textio
