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

// What one statement carries besides its record; the record and the field text are the
// writer's own, so that their buffers serve statement after statement.
struct RecordWriter::Statement {
    explicit Statement(Sink target, std::size_t internalLength = 0)
        : sink(target), internal(internalLength > 0), fixedLength(internalLength) {}

    Sink sink;
    bool internal;            // a write into a text variable
    std::size_t fixedLength;  // the text variable's length
    int scale = 0;
    bool noAdvance = false;
};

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

}  // namespace

void RecordWriter::writeWalking(Sink sink, const Layout& layout, std::span<const Item> items,
                                std::span<const Width> widths) {
    Statement statement(sink);
    beginRecord(statement);
    walk(statement, layout, items, widths);
    emit(statement, !statement.noAdvance);
    deliver(statement);
}

void RecordWriter::writeInternal(std::string& text, const Layout& layout,
                                 std::initializer_list<Item> items,
                                 std::initializer_list<Width> widths) {
    if (text.empty()) return;
    Statement statement(Sink::Console, text.size());
    beginRecord(statement);
    walk(statement, layout, std::span<const Item>(items.begin(), items.size()),
         std::span<const Width>(widths.begin(), widths.size()));
    text.replace(0, text.size(), internal_.data(), std::min(text.size(), internal_.size()));
}

namespace {

// The width (or minimum digits) `name` of a statement, or -1 when it is out of range (failure
// 68 for the caller).
int computed(const std::array<int, kMaxComputedWidths>& values, int name) {
    int width = values[static_cast<std::size_t>(name)];
    return width < 0 || width > 32767 ? -1 : width;
}

// A text under A: all of it, or cut or filled in front to its width w when one is given.
// Inline in each walk, where `out` is a tail held in registers.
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

// The statement's records straight onto the output text, one after the other: nothing but the
// start of the current record to keep.
void RecordWriter::writeAppending(Sink sink, const Layout& layout, std::span<const Item> items,
                                  std::span<const Width> widths) {
    const LayoutItem* const first = layout.steps().data();
    const LayoutItem* const last = first + layout.steps().size();
    std::array<int, kMaxComputedWidths> widthValues{};
    if (!widths.empty() || !layout.widthNames().empty()) widthValues = bindWidths(layout, widths);
    const std::string_view lineEnd = lineEndOf(sink);
    OutputText::Tail out(pending_);
    std::size_t recordStart = out.size();
    int scale = 0;
    bool noAdvance = false;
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
            if (nextItem == itemsAtRevert) {
                out.close();
                failAppending(sink, recordStart, failure::kTypeMismatch);
            }
            itemsAtRevert = nextItem;
            out.append(lineEnd);
            recordStart = out.size();
            item = first + layout.stepRevertIndex();
            groupCounts.clear();
            continue;
        }
        if (item->kind == LayoutItem::Kind::Data) {
            if (nextItem == endItem) break;  // the statement ends here
            const Item& value = *nextItem++;
            if (item->wholeText && value.isText()) {
                out.append(value.text);
                ++item;
                continue;
            }
            int w = item->w;
            if (item->wComputed && (w = computed(widthValues, item->wName)) < 0) {
                out.close();
                failAppending(sink, recordStart, failure::kFormatExpression);
            }
            if (item->letter == 'A' && value.isText()) {
                appendText(out, value.text, w);
            } else {
                int m = item->m;
                if (item->mComputed && (m = computed(widthValues, item->mName)) < 0) {
                    out.close();
                    failAppending(sink, recordStart, failure::kFormatExpression);
                }
                if (int status = numericField(*item, w, m, scale, value); status != 0) {
                    out.close();
                    failAppending(sink, recordStart, status);
                }
                out.append(field_);
            }
            ++item;
            continue;
        }
        switch (item->kind) {
            case LayoutItem::Kind::Scale:
                scale = item->count;
                break;
            case LayoutItem::Kind::RecordEnd:
                for (int n = 0; n < item->count; ++n)
                    out.append(lineEnd);
                recordStart = out.size();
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
            case LayoutItem::Kind::Tab:   // not in a layout written by appending
            case LayoutItem::Kind::Skip:
                break;
        }
        ++item;
    }
    if (!noAdvance) out.append(lineEnd);
    out.close();
    deliverPending(sink);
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

void RecordWriter::failAppending(Sink sink, std::size_t recordStart, int number) {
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

// A statement written through the record's columns: a layout with T or X, or a write into a
// text variable.
void RecordWriter::walk(Statement& statement, const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths) {
    const LayoutItem* const first = layout.steps().data();
    const LayoutItem* const last = first + layout.steps().size();
    std::array<int, kMaxComputedWidths> widthValues{};
    if (!widths.empty() || !layout.widthNames().empty()) widthValues = bindWidths(layout, widths);
    OutputText& out = statement.internal ? internal_ : pending_;
    // Repeat counts still to go, for each group open at the current position (only groups too
    // long to be written out are left as groups).
    std::vector<int>& groupCounts = groupCounts_;
    groupCounts.clear();
    const Item* nextItem = items.data();
    const Item* const endItem = nextItem + items.size();
    const Item* itemsAtRevert = nullptr;
    for (const LayoutItem* item = first;;) {
        if (item == last) {
            // The final ")": with items left, the record ends and the walk goes back (unless the
            // part it goes back to takes no items: then the statement cannot go on).
            if (nextItem == endItem || !layout.hasDataItems()) return;
            if (nextItem == itemsAtRevert) fail(statement, failure::kTypeMismatch);
            itemsAtRevert = nextItem;
            emit(statement, true);
            beginRecord(statement);
            item = first + layout.stepRevertIndex();
            groupCounts.clear();
            continue;
        }
        switch (item->kind) {
            case LayoutItem::Kind::Data: {
                if (nextItem == endItem) return;
                const Item& value = *nextItem++;
                int w = item->w;
                if (item->wComputed && (w = computed(widthValues, item->wName)) < 0) {
                    fail(statement, failure::kFormatExpression);
                }
                if (item->letter == 'A' && value.isText()) {
                    field_.clear();
                    appendText(field_, value.text, w);
                } else {
                    int m = item->m;
                    if (item->mComputed && (m = computed(widthValues, item->mName)) < 0) {
                        fail(statement, failure::kFormatExpression);
                    }
                    int status = numericField(*item, w, m, statement.scale, value);
                    if (status != 0) fail(statement, status);
                }
                // A field written at the end of the record goes straight onto the output text.
                if (record_.atEnd()) {
                    out.append(field_);
                    record_.appended();
                } else {
                    record_.put(field_);
                }
                break;
            }
            case LayoutItem::Kind::Scale:
                statement.scale = item->count;
                break;
            case LayoutItem::Kind::Tab:
                record_.tab(item->count);
                break;
            case LayoutItem::Kind::Skip:
                record_.skip(item->count);
                break;
            case LayoutItem::Kind::RecordEnd:
                for (int n = 0; n < item->count; ++n) {
                    emit(statement, true);
                    beginRecord(statement);
                }
                break;
            case LayoutItem::Kind::NoAdvance:
                statement.noAdvance = true;
                break;
            case LayoutItem::Kind::GroupOpen:
                groupCounts.push_back(item->count);
                break;
            case LayoutItem::Kind::GroupClose:
                item = afterGroupClose(item, first, groupCounts);
                continue;
        }
        ++item;
    }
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

void RecordWriter::beginRecord(Statement& statement) {
    if (statement.internal) {
        // A text variable is one record: a record end starts it again, blank.
        internal_.clear();
        record_.begin(internal_, statement.fixedLength);
        return;
    }
    record_.begin(pending_);
}

void RecordWriter::emit(Statement& statement, bool lineEnd) {
    if (statement.internal) return;
    record_.finish();
    if (lineEnd) pending_.append(lineEndOf(statement.sink));
}

void RecordWriter::deliver(Statement& statement) {
    if (!statement.internal) deliverPending(statement.sink);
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

void RecordWriter::fail(Statement& statement, int number) {
    // The records the statement has emitted so far still go out before the report; the record
    // it was building does not.
    if (!statement.internal) pending_.resize(record_.start());
    deliver(statement);
    resultFile_.fatalIoReport(
        number, statement.sink == Sink::ResultFile ? resultFile_.unit() : kConsoleOutput);
}

}  // namespace realbits::textio
