#include "textio/record_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "textio/field_editor.h"

namespace realbits::textio {

void OutputText::grow(std::size_t n) {
    std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity - size_ < n)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

void OutputRecord::put(std::string_view field) {
    std::size_t start = static_cast<std::size_t>(column_ - 1);
    std::size_t end = start + field.size();
    std::size_t n = field.size();
    if (fixedLength_ > 0) {
        // A text variable holds only its own length.
        n = start < fixedLength_ ? std::min(n, fixedLength_ - start) : 0;
    } else if (out_->size() < base_ + end) {
        out_->resize(base_ + end, ' ');
    }
    if (n > 0) std::memcpy(out_->data() + base_ + start, field.data(), n);
    column_ += static_cast<int>(field.size());
    if (!field.empty() && static_cast<int>(end) > highWater_) highWater_ = static_cast<int>(end);
}

namespace {

constexpr std::size_t kMaxComputedWidths = 4;

// Names of computed widths are a few letters: compared in place, without a call.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

[[noreturn, gnu::cold, gnu::noinline]] void widthsDoNotMatch(const Layout& layout) {
    throw std::logic_error("the widths given do not match the names in the layout " +
                           layout.text());
}

// The statement's computed widths in the order of the layout's names. The names of a layout and
// of the widths a statement gives for it must be the same: the program's layouts are constant, so
// a difference is a fault of the program, not of its input.
[[gnu::always_inline]] inline std::array<int, kMaxComputedWidths> bindWidths(
    const Layout& layout, std::span<const Width> widths) {
    std::array<int, kMaxComputedWidths> values{};
    const std::vector<std::string>& names = layout.widthNames();
    bool match = names.size() == widths.size() && names.size() <= kMaxComputedWidths;
    for (std::size_t i = 0; match && i < names.size(); ++i) {
        // Most statements give the widths in the order of the layout's names.
        if (sameName(widths[i].name, names[i])) {
            values[i] = widths[i].value;
            continue;
        }
        match = false;
        for (const Width& width : widths) {
            if (sameName(width.name, names[i])) {
                values[i] = width.value;
                match = true;
            }
        }
    }
    if (!match) widthsDoNotMatch(layout);
    return values;
}

// The width (or minimum digits) `name` of a statement, or -1 when it is out of range (failure
// 68 for the caller).
int computed(const std::array<int, kMaxComputedWidths>& values, int name) {
    int width = values[static_cast<std::size_t>(name)];
    return width < 0 || width > 32767 ? -1 : width;
}

// A text under A: all of it, or cut or filled in front to its width w when one is given.
// Inline in each way, where `out` may be a tail held in registers.
template <class Out>
[[gnu::always_inline]] inline void appendText(Out& out, std::string_view text, int w) {
    if (w >= 0 && static_cast<std::size_t>(w) < text.size()) {
        text = text.substr(0, static_cast<std::size_t>(w));
    } else if (w >= 0 && static_cast<std::size_t>(w) > text.size()) {
        out.append(static_cast<std::size_t>(w) - text.size(), ' ');
    }
    out.append(text);
}

// The step after a group's ")": the group's first item again while its repeat count lasts.
const LayoutItem* afterGroupClose(const LayoutItem* close, const LayoutItem* first,
                                  std::vector<int>& groupCounts) {
    if (--groupCounts.back() > 0) return first + close->match + 1;
    groupCounts.pop_back();
    return close + 1;
}

}  // namespace

// The records of a statement that goes by appending: each field goes onto the end of the pending
// text, through a tail held in registers, and a record ends with its line end; all there is to
// keep is where the current record starts, which a failure leaves out.
class RecordWriter::AppendedRecords {
  public:
    AppendedRecords(RecordWriter& writer, Sink sink)
        : writer_(writer),
          sink_(sink),
          lineEnd_(writer.lineEndOf(sink)),
          out_(writer.pending_),
          recordStart_(out_.size()) {}

    void field(std::string_view field) { out_.append(field); }
    void text(std::string_view text, int w) { appendText(out_, text, w); }
    // Never met: a layout with T or X goes by columns.
    void tab(int /*column*/) {}
    void skip(int /*columns*/) {}
    // Ends the current record with its line end; the next begins.
    void endRecord() {
        out_.append(lineEnd_);
        recordStart_ = out_.size();
    }
    // Ends the statement's last record, with its line end or without, and delivers the records.
    void endStatement(bool lineEnd) {
        if (lineEnd) out_.append(lineEnd_);
        out_.close();
        writer_.deliverPending(sink_);
    }
    [[noreturn]] void fail(int number) {
        out_.close();
        writer_.fail(sink_, recordStart_, number);
    }

  private:
    RecordWriter& writer_;
    Sink sink_;
    std::string_view lineEnd_;
    OutputText::Tail out_;
    std::size_t recordStart_;
};

// The records of a statement that goes by columns: the current record (the writer's record_) has
// a current and a high-water column, and a field goes to the current column, straight onto the
// end of the output text when the column is there and over what the record holds otherwise. A
// write into a text variable has one record of the variable's length, which a record end begins
// again, blank.
class RecordWriter::ColumnRecords {
  public:
    // The records of a statement to the sink, or with `internalLength` > 0 the one record of a
    // text variable of that length.
    ColumnRecords(RecordWriter& writer, Sink sink, std::size_t internalLength = 0)
        : writer_(writer),
          record_(writer.record_),
          out_(internalLength > 0 ? writer.internal_ : writer.pending_),
          sink_(sink),
          internalLength_(internalLength) {
        begin();
    }

    void field(std::string_view field) {
        if (record_.atEnd()) {
            out_.append(field);
            record_.appended();
        } else {
            record_.put(field);
        }
    }
    void text(std::string_view text, int w) {
        if (record_.atEnd()) {
            appendText(out_, text, w);
            record_.appended();
            return;
        }
        std::string& field = writer_.field_;
        field.clear();
        appendText(field, text, w);
        record_.put(field);
    }
    void tab(int column) { record_.tab(column); }
    void skip(int columns) { record_.skip(columns); }
    void endRecord() {
        emit(true);
        begin();
    }
    void endStatement(bool lineEnd) {
        if (internalLength_ > 0) return;
        emit(lineEnd);
        writer_.deliverPending(sink_);
    }
    [[noreturn]] void fail(int number) {
        // A text variable's record is not among the pending records.
        writer_.fail(sink_, internalLength_ > 0 ? writer_.pending_.size() : record_.start(),
                     number);
    }

  private:
    void begin() {
        if (internalLength_ > 0) {
            out_.clear();
            record_.begin(out_, internalLength_);
        } else {
            record_.begin(out_);
        }
    }
    void emit(bool lineEnd) {
        if (internalLength_ > 0) return;
        record_.finish();
        if (lineEnd) out_.append(writer_.lineEndOf(sink_));
    }

    RecordWriter& writer_;
    OutputRecord& record_;
    OutputText& out_;
    Sink sink_;
    std::size_t internalLength_;
};

template <class Records>
[[gnu::always_inline]] inline bool RecordWriter::walk(Records& records, const Layout& layout,
                                                      std::span<const Item> items,
                                                      std::span<const Width> widths) {
    const LayoutItem* const first = layout.steps().data();
    const LayoutItem* const last = first + layout.steps().size();
    std::array<int, kMaxComputedWidths> widthValues{};
    if (!widths.empty() || !layout.widthNames().empty()) widthValues = bindWidths(layout, widths);
    int scale = 0;
    bool noAdvance = false;
    // Repeat counts still to go, for each group open at the current position (only groups too
    // long to be written out are left as groups).
    std::vector<int>& groupCounts = groupCounts_;
    if (!groupCounts.empty()) groupCounts.clear();
    const Item* nextItem = items.data();
    const Item* const endItem = nextItem + items.size();
    const Item* itemsAtRevert = nullptr;
    for (const LayoutItem* item = first;;) {
        if (item == last) {
            // The final ")": with items left, the record ends and the walk goes back (unless the
            // part it goes back to takes no items: then the statement cannot go on).
            if (nextItem == endItem || !layout.hasDataItems()) break;
            if (nextItem == itemsAtRevert) records.fail(failure::kTypeMismatch);
            itemsAtRevert = nextItem;
            records.endRecord();
            item = first + layout.stepRevertIndex();
            groupCounts.clear();
            continue;
        }
        if (item->kind == LayoutItem::Kind::Data) {
            if (nextItem == endItem) break;  // the statement ends here
            const Item& value = *nextItem++;
            if (item->wholeText && value.isText()) {
                records.field(value.text);
                ++item;
                continue;
            }
            int w = item->w;
            if (item->wComputed && (w = computed(widthValues, item->wName)) < 0) {
                records.fail(failure::kFormatExpression);
            }
            if (item->letter == 'A' && value.isText()) {
                records.text(value.text, w);
            } else {
                int m = item->m;
                if (item->mComputed && (m = computed(widthValues, item->mName)) < 0) {
                    records.fail(failure::kFormatExpression);
                }
                if (int status = numericField(*item, w, m, scale, value); status != 0) {
                    records.fail(status);
                }
                records.field(field_);
            }
            ++item;
            continue;
        }
        switch (item->kind) {
            case LayoutItem::Kind::Scale:
                scale = item->count;
                break;
            case LayoutItem::Kind::Tab:
                records.tab(item->count);
                break;
            case LayoutItem::Kind::Skip:
                records.skip(item->count);
                break;
            case LayoutItem::Kind::RecordEnd:
                for (int n = 0; n < item->count; ++n)
                    records.endRecord();
                break;
            case LayoutItem::Kind::NoAdvance:
                noAdvance = true;
                break;
            case LayoutItem::Kind::GroupOpen:
                groupCounts.push_back(item->count);
                break;
            case LayoutItem::Kind::GroupClose:
                item = afterGroupClose(item, first, groupCounts);
                continue;
            case LayoutItem::Kind::Data:  // taken above
                break;
        }
        ++item;
    }
    return noAdvance;
}

void RecordWriter::writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                                  std::span<const Width> widths, Way way) {
    if (way < fastestWay(layout, items, widths)) {
        throw std::logic_error("a way that the statement cannot take, for the layout " +
                               layout.text());
    }
    write(sink, layout, items, widths, way);
}

void RecordWriter::writeAppending(Sink sink, const Layout& layout, std::span<const Item> items,
                                  std::span<const Width> widths) {
    AppendedRecords records(*this, sink);
    records.endStatement(!walk(records, layout, items, widths));
}

void RecordWriter::writeByColumns(Sink sink, const Layout& layout, std::span<const Item> items,
                                  std::span<const Width> widths) {
    ColumnRecords records(*this, sink);
    records.endStatement(!walkByColumns(records, layout, items, widths));
}

void RecordWriter::writeInternal(std::string& text, const Layout& layout,
                                 std::initializer_list<Item> items,
                                 std::initializer_list<Width> widths) {
    if (text.empty()) return;
    ColumnRecords records(*this, Sink::Console, text.size());
    walkByColumns(records, layout, std::span<const Item>(items.begin(), items.size()),
                  std::span<const Width>(widths.begin(), widths.size()));
    text.replace(0, text.size(), internal_.data(), std::min(text.size(), internal_.size()));
}

bool RecordWriter::walkByColumns(ColumnRecords& records, const Layout& layout,
                                 std::span<const Item> items, std::span<const Width> widths) {
    return walk(records, layout, items, widths);
}

// A statement of texts that a layout of A items takes in one pass (see Layout::textsOnly): the
// line ends before the first text, then each text and the line ends after it. Nothing in it can
// fail.
void RecordWriter::writeTexts(Sink sink, const Layout& layout, std::span<const Item> items) {
    const Layout::TextField* field = layout.textFields().data();
    const std::string_view lineEnd = lineEndOf(sink);
    OutputText::Tail out(pending_);
    bool noAdvance = field->noAdvance;
    for (int n = 0; n < field->lineEnds; ++n)
        out.append(lineEnd);
    for (const Item& item : items) {
        ++field;
        appendText(out, item.text, field->w);
        for (int n = 0; n < field->lineEnds; ++n)
            out.append(lineEnd);
        noAdvance = noAdvance || field->noAdvance;
    }
    if (!noAdvance) out.append(lineEnd);
    out.close();
    deliverPending(sink);
}

void RecordWriter::fail(Sink sink, std::size_t recordStart, int number) {
    pending_.resize(recordStart);  // the record being built does not go out
    deliverPending(sink);
    resultFile_.fatalIoReport(number,
                              sink == Sink::ResultFile ? resultFile_.unit() : kConsoleOutput);
}

// The field of a data item other than a text under A, into field_: 0, or the failure number
// (61 when the descriptor cannot edit the item).
int RecordWriter::numericField(const LayoutItem& item, int w, int m, int scale, const Item& value) {
    field_.clear();
    if (item.letter == 'A') return failure::kTypeMismatch;  // A of a number
    Descriptor descriptor{item.letter, w < 0 ? 0 : w, item.d, m < 0 ? 1 : m, item.e};
    return editField(descriptor, scale, value, field_);
}

void RecordWriter::writeListDirected(Sink sink, std::initializer_list<Item> items) {
    writeListDirected(sink, std::span<const Item>(items.begin(), items.size()));
}

void RecordWriter::writeListDirected(Sink sink, std::span<const Item> items) {
    // A list-directed record starts with one blank and holds at most 80 characters; a numeric
    // field that does not fit in what is left of it begins the next record.
    constexpr std::size_t kRecordLength = 80;
    const std::string_view lineEnd = lineEndOf(sink);
    OutputText& out = pending_;
    std::size_t recordStart = out.size();
    out.push_back(' ');
    for (const Item& item : items) {
        if (item.isText()) {
            out.append(item.text);
            continue;
        }
        field_.clear();
        editField(listDirectedDescriptor(item.type), 1, item, field_);
        std::size_t used = out.size() - recordStart;
        if (used + field_.size() > kRecordLength && used > 1) {
            out.append(lineEnd);
            recordStart = out.size();
            out.push_back(' ');
        }
        out.append(field_);
    }
    out.append(lineEnd);
    deliverPending(sink);
}

inline void RecordWriter::deliverPending(Sink sink) {
    if (pending_.empty()) return;
    if (sink == Sink::ResultFile) {
        resultFile_.write(pending_.view());
    } else if (system_.writeOutput(pending_.data(), pending_.size()) != 0) {
        pending_.clear();
        resultFile_.fatalIoReport(failure::kWriteError, kConsoleOutput);
    }
    pending_.clear();
}

}  // namespace realbits::textio
