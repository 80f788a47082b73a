#include "textio/record_writer.h"

#include <vector>

#include "textio/field_editor.h"

namespace realbits::textio {

void OutputRecord::put(std::string_view field) {
    std::size_t start = static_cast<std::size_t>(column_ - 1);
    std::size_t end = start + field.size();
    if (fixedLength_ > 0) {
        // A text variable holds only its own length.
        if (start < fixedLength_) {
            std::size_t n = std::min(field.size(), fixedLength_ - start);
            buffer_.replace(start, n, field.substr(0, n));
        }
    } else {
        if (buffer_.size() < end) buffer_.resize(end, ' ');
        buffer_.replace(start, field.size(), field);
    }
    column_ += static_cast<int>(field.size());
    if (!field.empty() && static_cast<int>(end) > highWater_) highWater_ = static_cast<int>(end);
}

struct RecordWriter::Statement {
    explicit Statement(Sink target, bool internalWrite = false, std::size_t fixedLength = 0)
        : sink(target), internal(internalWrite), record(fixedLength) {}

    Sink sink;
    bool internal;
    OutputRecord record;
    int scale = 0;
    bool noAdvance = false;
    std::string field;  // scratch for one numeric field
};

void RecordWriter::writeFormatted(Sink sink, const Layout& layout,
                                  std::initializer_list<Item> items,
                                  std::initializer_list<int> widths) {
    writeFormatted(sink, layout, std::span<const Item>(items.begin(), items.size()),
                   std::span<const int>(widths.begin(), widths.size()));
}

void RecordWriter::writeFormatted(Sink sink, const Layout& layout, std::span<const Item> items,
                                  std::span<const int> widths) {
    Statement statement(sink);
    statement.record.begin();
    walk(statement, layout, items, widths);
    emit(statement, !statement.noAdvance);
    deliver(statement);
}

void RecordWriter::writeInternal(std::string& text, const Layout& layout,
                                 std::initializer_list<Item> items,
                                 std::initializer_list<int> widths) {
    Statement statement(Sink::Console, true, text.size());
    statement.record.begin();
    walk(statement, layout, std::span<const Item>(items.begin(), items.size()),
         std::span<const int>(widths.begin(), widths.size()));
    if (!text.empty()) text = statement.record.buffer();
}

void RecordWriter::walk(Statement& statement, const Layout& layout, std::span<const Item> items,
                        std::span<const int> widths) {
    const std::vector<LayoutItem>& layoutItems = layout.items();
    // Repeat counts still to go, for each group open at the current position.
    std::vector<int> groupCounts;
    std::size_t nextItem = 0;
    std::size_t nextWidth = 0;
    auto computedWidth = [&]() {
        int width = nextWidth < widths.size() ? widths[nextWidth] : -1;
        ++nextWidth;
        if (width < 0 || width > 32767) fail(statement, failure::kFormatExpression);
        return width;
    };

    std::size_t i = 0;
    std::size_t itemsAtRevert = 0;
    bool revertedOnce = false;
    for (;;) {
        if (i == layoutItems.size()) {
            // The final ")": with items left, the record ends and the walk goes back (unless the
            // part it goes back to takes no items: then the statement cannot go on).
            if (nextItem == items.size() || !layout.hasDataItems()) return;
            if (nextItem == itemsAtRevert && revertedOnce) fail(statement, failure::kTypeMismatch);
            revertedOnce = true;
            itemsAtRevert = nextItem;
            emit(statement, true);
            statement.record.begin();
            i = static_cast<std::size_t>(layout.revertIndex());
            groupCounts.clear();
            continue;
        }
        const LayoutItem& item = layoutItems[i];
        switch (item.kind) {
            case LayoutItem::Kind::Data: {
                if (nextItem == items.size()) return;
                const Item& value = items[nextItem++];
                statement.field.clear();
                int w = item.wComputed ? computedWidth() : item.w;
                if (item.letter == 'A') {
                    if (!value.isText()) fail(statement, failure::kTypeMismatch);
                    std::string_view text = value.text;
                    if (w >= 0 && static_cast<std::size_t>(w) < text.size()) {
                        text = text.substr(0, static_cast<std::size_t>(w));
                    } else if (w >= 0) {
                        statement.field.assign(static_cast<std::size_t>(w) - text.size(), ' ');
                    }
                    statement.field.append(text);
                } else {
                    Descriptor descriptor{item.letter, w < 0 ? 0 : w, item.d, 1, item.e};
                    if (item.mComputed) {
                        descriptor.m = computedWidth();
                    } else if (item.m >= 0) {
                        descriptor.m = item.m;
                    }
                    int status = editField(descriptor, statement.scale, value, statement.field);
                    if (status != 0) fail(statement, status);
                }
                statement.record.put(statement.field);
                break;
            }
            case LayoutItem::Kind::Scale:
                statement.scale = item.count;
                break;
            case LayoutItem::Kind::Tab:
                statement.record.tab(item.count);
                break;
            case LayoutItem::Kind::Skip:
                statement.record.skip(item.count);
                break;
            case LayoutItem::Kind::RecordEnd:
                for (int n = 0; n < item.count; ++n) {
                    emit(statement, true);
                    statement.record.begin();
                }
                break;
            case LayoutItem::Kind::NoAdvance:
                statement.noAdvance = true;
                break;
            case LayoutItem::Kind::GroupOpen:
                groupCounts.push_back(item.count);
                break;
            case LayoutItem::Kind::GroupClose:
                if (--groupCounts.back() > 0) {
                    i = static_cast<std::size_t>(item.match) + 1;
                    continue;
                }
                groupCounts.pop_back();
                break;
        }
        ++i;
    }
}

void RecordWriter::writeListDirected(Sink sink, std::initializer_list<Item> items) {
    writeListDirected(sink, std::span<const Item>(items.begin(), items.size()));
}

void RecordWriter::writeListDirected(Sink sink, std::span<const Item> items) {
    // A list-directed record starts with one blank and holds at most 80 characters; a numeric
    // field that does not fit in what is left of it begins the next record.
    constexpr int kRecordLength = 80;
    Statement statement(sink);
    statement.record.begin();
    statement.record.put(" ");
    for (const Item& item : items) {
        if (item.isText()) {
            statement.record.put(item.text);
            continue;
        }
        statement.field.clear();
        editField(listDirectedDescriptor(item.type), 1, item, statement.field);
        if (statement.record.column() - 1 + static_cast<int>(statement.field.size()) >
                kRecordLength &&
            statement.record.column() > 2) {
            emit(statement, true);
            statement.record.begin();
            statement.record.put(" ");
        }
        statement.record.put(statement.field);
    }
    emit(statement, true);
    deliver(statement);
}

void RecordWriter::emit(Statement& statement, bool lineEnd) {
    if (statement.internal) return;
    pending_.append(statement.record.text());
    if (lineEnd) pending_.append(statement.sink == Sink::ResultFile ? "\r\n" : "\n");
}

void RecordWriter::deliver(Statement& statement) {
    if (statement.internal || pending_.empty()) return;
    if (statement.sink == Sink::ResultFile) {
        resultFile_.write(pending_);
    } else if (system_.writeOutput(pending_.data(), pending_.size()) != 0) {
        pending_.clear();
        resultFile_.fatalIoReport(failure::kWriteError, kConsoleOutput);
    }
    pending_.clear();
}

void RecordWriter::fail(Statement& statement, int number) {
    // The records the statement has emitted so far still go out before the report.
    deliver(statement);
    resultFile_.fatalIoReport(
        number, statement.sink == Sink::ResultFile ? resultFile_.unit() : kConsoleOutput);
}

}  // namespace realbits::textio
