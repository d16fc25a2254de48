// The checks of one list entry before it is added or changed, the digit test of a
// classification code, and PadBlank for the printout. Results are data: the window shows the
// message, empties and focuses the entry fields named; the list is never touched here.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace rpt {

// Why an entry may not be written, and what the window does about it.
struct EntryProblem {
    QString message;
    MessageKind kind = MessageKind::Information;
    QList<int> clearFields;  // entry field indices (list field order) to empty
    int focusField = -1;     // entry field index to focus; -1: the focus stays
    // The code digit test also brings its page and tab to the front.
    std::optional<Page> page;
    ProductTab tab = ProductTab::None;
};

// Checks the entry fields of one list, as the entry controls give them (Big5 bytes, in the
// list's field order; missing indices count as empty), against the entries already in that
// list. Duplicates are sought in every entry, the one being modified included.
// A certificate date is the date field's text: its digits without the separators, positions
// left out before the first typed digit dropped, positions left out after it kept as blanks
// (a day left half typed ends in a blank).
std::optional<EntryProblem> CheckEntry(ListId list, const Entry& fields,
                                       const EntryList& entries);

// The digit test made when a classification code is written into its list. The text is the
// code field's: typed positions without "." and "-", a position left out as a blank, blanks
// after the last typed position dropped. Ten characters or more need ten leading digits.
std::optional<EntryProblem> CheckCodeDigits(const QByteArray& codeText);

// Blanks in front of text until it is width bytes long; a text as long or longer stays as is.
QByteArray PadBlank(const QByteArray& text, int width);

}  // namespace rpt
