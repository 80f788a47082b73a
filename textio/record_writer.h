// Write statements: a layout (or none: list-directed) and items, rendered into records for the
// console, the result file or a text variable.
#pragma once

#include <initializer_list>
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

// The record being built, kept at the end of an output text (the statement's records on their
// way to the sink, or a text variable): a current column (1 = the first character) and a
// high-water column (the last column a field has written; the record's length).
class OutputRecord {
  public:
    // Begins a record at the end of `out`: one that grows, or one of a text variable's fixed
    // length, filled with blanks.
    void begin(std::string& out, std::size_t fixedLength = 0) {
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
    std::string* out_ = nullptr;
    std::size_t base_ = 0;
    std::size_t fixedLength_ = 0;  // a text variable's length; 0 for a record that grows
    int column_ = 1;
    int highWater_ = 0;
};

class RecordWriter {
  public:
    RecordWriter(os::System& system, ResultFile& resultFile)
        : system_(system), resultFile_(resultFile) {}

    // One write statement by a layout. `widths` gives the value of each computed width by its
    // name; a layout and widths whose names differ are a fault of the program (std::logic_error),
    // a value outside 0 to 32767 is failure 68.
    void writeFormatted(Sink sink, const Layout& layout, std::initializer_list<Item> items,
                        std::initializer_list<Width> widths = {});
    void writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths = {});

    // One list-directed write statement; the items may be none.
    void writeListDirected(Sink sink, std::initializer_list<Item> items);
    void writeListDirected(Sink sink, std::span<const Item> items);

    // One write statement into the text variable `text`, its single record: the text is filled
    // with blanks, then the fields are written into it; its length does not change.
    void writeInternal(std::string& text, const Layout& layout, std::initializer_list<Item> items,
                       std::initializer_list<Width> widths = {});

    ResultFile& resultFile() { return resultFile_; }

  private:
    struct Statement;
    void walk(Statement& statement, const Layout& layout, std::span<const Item> items,
              std::span<const Width> widths);
    void emit(Statement& statement, bool lineEnd);
    void beginRecord(Statement& statement);
    void deliver(Statement& statement);
    [[noreturn]] void fail(Statement& statement, int number);

    os::System& system_;
    ResultFile& resultFile_;
    std::string pending_;   // the records of the running statement, not yet delivered
    std::string internal_;  // the record of an internal write
    OutputRecord record_;   // the statement's current record
    std::string field_;     // a field written away from the record's end
    std::vector<int> groupCounts_;
};

}  // namespace realbits::textio
