// Write statements: a layout (or none: list-directed) and items, rendered into records for the
// console, the result file or a text variable.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "textio/item.h"
#include "textio/layout.h"
#include "textio/result_file.h"

namespace realbits::textio {

enum class Sink { Console, ResultFile };

// The record being built: a blank-filled buffer, the current column and the high-water column
// (the last column a field has written; the record's length).
class OutputRecord {
  public:
    explicit OutputRecord(std::size_t fixedLength = 0) : fixedLength_(fixedLength) {
        if (fixedLength_ > 0) buffer_.assign(fixedLength_, ' ');
    }

    void begin() {
        if (fixedLength_ > 0) {
            buffer_.assign(fixedLength_, ' ');
        } else {
            buffer_.clear();
        }
        column_ = 1;
        highWater_ = 0;
    }
    // Writes `field` from the current column on, replacing what stands there.
    void put(std::string_view field);
    void tab(int column) { column_ = column; }
    void skip(int columns) { column_ += columns; }

    int column() const { return column_; }
    int highWater() const { return highWater_; }
    std::string_view text() const {
        return std::string_view(buffer_).substr(0, static_cast<std::size_t>(highWater_));
    }
    const std::string& buffer() const { return buffer_; }

  private:
    std::size_t fixedLength_;  // a text variable's length; 0 for a record that grows
    std::string buffer_;
    int column_ = 1;
    int highWater_ = 0;
};

class RecordWriter {
  public:
    RecordWriter(os::System& system, ResultFile& resultFile)
        : system_(system), resultFile_(resultFile) {}

    // One write statement by a layout. `widths` supplies the computed widths ("<name>" in the
    // layout), in the order the walk meets them.
    void writeFormatted(Sink sink, const Layout& layout, std::initializer_list<Item> items,
                        std::initializer_list<int> widths = {});
    void writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                        std::span<const int> widths = {});

    // One list-directed write statement; the items may be none.
    void writeListDirected(Sink sink, std::initializer_list<Item> items);
    void writeListDirected(Sink sink, std::span<const Item> items);

    // One write statement into the text variable `text`, its single record: the text is filled
    // with blanks, then the fields are written into it; its length does not change.
    void writeInternal(std::string& text, const Layout& layout, std::initializer_list<Item> items,
                       std::initializer_list<int> widths = {});

    ResultFile& resultFile() { return resultFile_; }

  private:
    struct Statement;
    void walk(Statement& statement, const Layout& layout, std::span<const Item> items,
              std::span<const int> widths);
    void emit(Statement& statement, bool lineEnd);
    void deliver(Statement& statement);
    [[noreturn]] void fail(Statement& statement, int number);

    os::System& system_;
    ResultFile& resultFile_;
    std::string pending_;  // the records of the running statement, not yet delivered
};

}  // namespace realbits::textio
