/*
 * Connects the entry fields, the selected row and the record's lists. In a grid, row 0 is the
 * header, rows 1 to n are the entries and row n + 1 is blank, so row r shows entry r - 1. Add and
 * modify check the entry fields, trim them into an entry and write that to the record. The
 * record's signal comes back to onListChanged; while editing_ is set it merely notes the new
 * count, and the editing method looks after the selection itself. Refusals are returned as a
 * ListOutcome for the caller to show.
 */
#include "app/core/ListEditor.h"

#include "app/core/EntryCheck.h"
#include "app/core/ListMessages.h"
#include "app/core/RecordTables.h"

namespace rpt {
namespace {

// Entry count as the header cell shows it: decimal, no leading zeros.
QByteArray countText(int n) {
    return QByteArray::number(n);
}

ListOutcome message(const char16_t* text, MessageKind kind) {
    ListOutcome o;
    o.message = QString::fromUtf16(text);
    o.kind = kind;
    return o;
}

}  // namespace

// Gives nullopt on pages without a list and on the product page when no tab is named, so the
// caller must be ready for having no list.
std::optional<ListId> activeList(Page page, ProductTab tab) {
    if (page == Page::Factories) return ListId::Factories;
    if (page == Page::Product) {
        switch (tab) {
            case ProductTab::SeriesModels:
                return ListId::SeriesModels;
            case ProductTab::TestReports:
                return ListId::TestReports;
            case ProductTab::Certificates:
                return ListId::Certificates;
            case ProductTab::Codes:
                return ListId::ClassificationCodes;
            case ProductTab::None:
                break;
        }
    }
    return std::nullopt;
}

QString noActiveListMessage() {
    return QString::fromUtf16(msg::kNoActiveList);
}

// Strips control characters as well as blanks. The cast matters: where char is signed, Big5 lead
// bytes are negative and would be stripped as if they were blanks.
QByteArray trimEntryText(const QByteArray& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
    return text.mid(b, e - b);
}

ListEditor::ListEditor(ApplicationRecord& record, QObject* parent)
    : QObject(parent), record_(record) {
    // Starts from what the record already holds, with the trailing blank row selected: row 4 for 3
    // entries.
    for (const ListDef& desc : listDefs()) {
        entry_[idx(desc.id)] = Entry(qsizetype(desc.fields.size()));
        knownCount_[idx(desc.id)] = record_.count(desc.id);
        selected_[idx(desc.id)] = record_.count(desc.id) + 1;
    }
    connect(&record_, &ApplicationRecord::listChanged, this, &ListEditor::onListChanged);
}

int ListEditor::columnCount(ListId l) {
    return int(listDef(l).columns.size());
}

QByteArray ListEditor::cell(ListId l, int column, int row) const {
    const int n = record_.count(l);
    // The corner cell shows the entry count. Titles are returned as UTF-8 but entry cells as the
    // record's Big5 bytes, so the caller has to decode by row.
    if (row == 0) {
        if (column == 0) return countText(n);
        if (column <= columnCount(l))
            return QString::fromUtf16(listDef(l).columns[column - 1]).toUtf8();
        return {};
    }
    // The trailing blank row reads as empty, which is how copyRowToEntry empties the entry fields
    // there.
    if (column < 1 || column > columnCount(l) || row > n) return {};
    return record_.entries(l).value(row - 1, column - 1);
}

// Sends no entryValuesChanged, unlike the methods here that clear or copy entry fields.
void ListEditor::setEntryValue(ListId l, int field, const QByteArray& value) {
    Entry& e = entry_[idx(l)];
    if (field < 0 || field >= e.size()) return;
    e[field] = value;
}

void ListEditor::clearEntryFields(ListId l) {
    for (QByteArray& v : entry_[idx(l)]) v.clear();
    emit entryValuesChanged(l);
}

void ListEditor::clearAllEntryFields() {
    for (const ListDef& desc : listDefs()) clearEntryFields(desc.id);
}

void ListEditor::select(ListId l, int row) {
    // Keeps the selection off the header and inside the grid: with 3 entries, row 0 becomes 1 and
    // row 9 becomes 4.
    row = qBound(1, row, rowCount(l) - 1);
    // No signal goes out when the row number stays the same, so callers that change what the row
    // shows must emit selectionChanged themselves.
    if (selected_[idx(l)] == row) return;
    selected_[idx(l)] = row;
    emit selectionChanged(l);
}

void ListEditor::copyRowToEntry(ListId l) {
    Entry& e = entry_[idx(l)];
    const int row = selectedRow(l);
    for (int c = 0; c < columnCount(l); ++c) e[c] = cell(l, c + 1, row);
    emit entryValuesChanged(l);
}

// The target must already have its full width, since columns are assigned by index. When the digit
// test fails it is left unchanged.
bool ListEditor::writeEntryFields(ListId l, Entry& target, ListOutcome& outcome) const {
    const Entry& e = entry_[idx(l)];
    if (l == ListId::ClassificationCodes) {
        if (auto p = CheckCodeDigits(e[0])) {
            outcome.message = p->message;
            outcome.kind = p->kind;
            outcome.focusField = 0;
            outcome.showCodesTab = true;
            return false;
        }
    }
    // Only the shown columns: a factory's carried values stay with their entry.
    for (int c = 0; c < columnCount(l); ++c) target[c] = trimEntryText(e[c]);
    return true;
}

void ListEditor::onListChanged(ListId l) {
    const int n = record_.count(l);
    const bool grew = n > knownCount_[idx(l)];
    // Updated during own edits too; otherwise the next change from outside would be compared with
    // an old count.
    knownCount_[idx(l)] = n;
    if (editing_) return;
    // Entries appended from outside (a file read) leave the trailing blank row selected, as
    // appending a row does; otherwise the selection only stays within the grid.
    if (grew)
        select(l, n + 1);
    else
        select(l, selectedRow(l));
    // Sent even when the row number did not move, because the entry in that row may be another one
    // now.
    emit selectionChanged(l);
}

bool ListEditor::passesEntryCheck(ListId l, ListOutcome& outcome) {
    const auto problem = CheckEntry(l, entry_[idx(l)], record_.entries(l));
    if (!problem) return true;
    // A duplicate's fields are emptied in the stored entry values as well, and the signal lets the
    // window follow.
    for (int f : problem->clearFields) entry_[idx(l)][f].clear();
    if (!problem->clearFields.isEmpty()) emit entryValuesChanged(l);
    outcome.message = problem->message;
    outcome.kind = problem->kind;
    outcome.focusField = problem->focusField;
    return false;
}

bool ListEditor::entryControlsPass(ListId l) {
    // With no check installed the controls count as passing.
    return !entryControlCheck || entryControlCheck(l);
}

ListOutcome ListEditor::add(ListId l) {
    ListOutcome outcome;
    // If the controls' own check refuses, the outcome goes back as it was created, without a
    // message from here.
    if (!passesEntryCheck(l, outcome) || !entryControlsPass(l)) return outcome;
    // The entry always goes into the trailing blank row, whichever row is selected.
    Entry entry(qsizetype(listDef(l).fields.size()));
    if (!writeEntryFields(l, entry, outcome)) return outcome;
    // The next two lines each emit listChanged, the first while the entry is still empty. The flag
    // keeps onListChanged from moving the selection on either.
    editing_ = true;
    record_.AppendEntry(l) = entry;
    record_.notifyListChanged(l);
    editing_ = false;
    // Done after the append, so that it finds the new blank row: with 2 entries before, row 4.
    select(l, rowCount(l) - 1);
    clearEntryFields(l);
    return outcome;
}

ListOutcome ListEditor::modify(ListId l) {
    const int row = selectedRow(l);
    // Refuses the blank row: with 3 entries rowCount is 5, so rows up to 3 can be modified.
    if (row > rowCount(l) - 2) return message(msg::kSelectRowToModify, MessageKind::Error);
    ListOutcome outcome;
    if (!passesEntryCheck(l, outcome) || !entryControlsPass(l)) return outcome;
    // Starts from the stored entry, so fields that have no column keep their values.
    Entry entry = record_.entries(l)[row - 1];
    if (!writeEntryFields(l, entry, outcome)) return outcome;
    editing_ = true;
    record_.setEntry(l, row - 1, entry);
    editing_ = false;
    return outcome;
}

ListOutcome ListEditor::remove(ListId l) {
    if (record_.count(l) == 0) {
        // With nothing to delete, copying the blank row empties the entry fields and no message is
        // given.
        copyRowToEntry(l);
        return {};
    }
    const int row = selectedRow(l);
    // Only the trailing blank row holds no entry. An entry read from a file may have its
    // first two columns empty; it is still an entry and can be deleted.
    if (row > record_.count(l)) return message(msg::kSelectRowToDelete, MessageKind::Error);
    editing_ = true;
    record_.removeEntry(l, row - 1);
    editing_ = false;
    // The selection keeps its number while the entries below move up: after row 2 of 3 is deleted,
    // row 2 shows the former third entry. Deleting the last entry leaves the blank row selected.
    emit selectionChanged(l);
    copyRowToEntry(l);
    return {};
}

ListOutcome ListEditor::removeAll(ListId l) {
    editing_ = true;
    record_.clearList(l);
    editing_ = false;
    select(l, 1);
    // select is silent if row 1 was already selected, yet that row is now blank, so the signal is
    // sent here in any case.
    emit selectionChanged(l);
    clearEntryFields(l);
    return {};
}

ListOutcome ListEditor::first(ListId l) {
    select(l, 1);
    copyRowToEntry(l);
    return {};
}

ListOutcome ListEditor::prior(ListId l) {
    if (selectedRow(l) == 1) return message(msg::kAtFirst, MessageKind::Information);
    select(l, selectedRow(l) - 1);
    copyRowToEntry(l);
    return {};
}

// The blank row can be reached: with 3 entries, next goes from row 3 to row 4 and empties the
// entry fields. The message comes when it is called again there.
ListOutcome ListEditor::next(ListId l) {
    if (selectedRow(l) == rowCount(l) - 1) return message(msg::kAtLast, MessageKind::Information);
    select(l, selectedRow(l) + 1);
    copyRowToEntry(l);
    return {};
}

ListOutcome ListEditor::last(ListId l) {
    // This is the blank row after the entries, not the last entry, so the copy below empties the
    // entry fields.
    select(l, rowCount(l) - 1);
    copyRowToEntry(l);
    return {};
}

ListOutcome ListEditor::copy(ListId l) {
    if (record_.count(l) == 0) return message(msg::kNothingToCopy, MessageKind::Information);
    // The entry above the selection; with the first entry selected there is none above (the
    // header holds only titles), so the first entry itself is copied.
    const int row = qMax(1, selectedRow(l) - 1);
    Entry& e = entry_[idx(l)];
    // At most the first two columns are copied; a third keeps what the user has typed.
    for (int c = 0; c < qMin(2, columnCount(l)); ++c) e[c] = cell(l, c + 1, row);
    emit entryValuesChanged(l);
    return {};
}

void ListEditor::cellClicked(ListId l, int row) {
    // A click on the header is moved to row 1 by select.
    select(l, row);
    copyRowToEntry(l);
}

// True when the applicant has a registration number that no factory in the list carries. The
// factories' numbers are compared as stored, without trimming.
bool ListEditor::applicantOfferNeeded() const {
    const QByteArray regno = trimEntryText(record_.value(Field::Regno));
    if (regno.isEmpty()) return false;
    for (const Entry& e : record_.entries(ListId::Factories))
        if (e.value(FactoryRegno) == regno) return false;
    return true;
}

void ListEditor::appendApplicantAsFactory() {
    const ListId l = ListId::Factories;
    // The two value fields of the factory have no source in the applicant's data and stay empty.
    Entry entry(qsizetype(listDef(l).fields.size()));
    entry[FactoryRegno] = trimEntryText(record_.value(Field::Regno));
    entry[FactoryName] = trimEntryText(record_.value(Field::Company));
    entry[FactoryAddress] = trimEntryText(record_.value(Field::Address));
    // Written the same way as in add, but without the entry checks and without touching the entry
    // fields.
    editing_ = true;
    record_.AppendEntry(l) = entry;
    record_.notifyListChanged(l);
    editing_ = false;
    select(l, rowCount(l) - 1);
}

}  // namespace rpt
