// The editing of the five detail lists, without widgets: the selected row of each list, the
// entry fields under each list (a scratch area for one entry, not part of the record) and the
// actions of the list buttons. The window's grids show the record's lists and this selection;
// its entry controls show and edit these entry values.
//
// Rows are counted as the grids count them: row 0 is the header, rows 1 to n the entries, row
// n + 1 the trailing blank row where the next entry is added. The selected row is always one of
// 1 to n + 1.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace rpt {

// What one list action ends with: nothing to say, or one message box to show, with the entry
// fields to focus. The entry fields it emptied are already empty in the editor.
struct ListOutcome {
    QString message;  // empty: the action ran without a message
    MessageKind kind = MessageKind::Information;
    int focusField = -1;        // entry field of the list to put the focus into, -1: none
    bool showCodesTab = false;  // show the product page's code tab first (code digit test)

    bool hasMessage() const { return !message.isEmpty(); }
};

// The list whose page is showing: the factory page, or the product page's inner tab. No list
// when another page is showing.
std::optional<ListId> activeList(Page page, ProductTab tab);
// The message when no list page is showing at the start of a list action.
QString noActiveListMessage();

// Blanks and control characters (bytes up to 0x20) removed at both ends, as entries are stored.
// Big5 lead and trail bytes are never in that range, so no character is split.
QByteArray trimEntryText(const QByteArray& text);

class ListEditor : public QObject {
    Q_OBJECT
public:
    explicit ListEditor(ApplicationRecord& record, QObject* parent = nullptr);

    ApplicationRecord& record() { return record_; }

    // The number of grid rows (entries + header + trailing blank row).
    int rowCount(ListId l) const { return record_.count(l) + 2; }
    int selectedRow(ListId l) const { return selected_[idx(l)]; }
    // The text of a grid cell: column 0 of row 0 holds the entry count, the rest of row 0 the
    // column titles, rows 1 to n the entries' values, other cells are empty.
    QByteArray cell(ListId l, int column, int row) const;
    // The number of columns after the fixed one (the entry fields the grid shows).
    static int columnCount(ListId l);

    QByteArray entryValue(ListId l, int field) const { return entry_[idx(l)][field]; }
    Entry entryValues(ListId l) const { return entry_[idx(l)]; }
    // Typing into an entry control (no signal back: the control already shows it).
    void setEntryValue(ListId l, int field, const QByteArray& value);
    void clearEntryFields(ListId l);
    void clearAllEntryFields();

    // The list buttons. Each returns the message to show, if any.
    ListOutcome add(ListId l);
    ListOutcome modify(ListId l);
    ListOutcome remove(ListId l);
    ListOutcome removeAll(ListId l);
    ListOutcome first(ListId l);
    ListOutcome prior(ListId l);
    ListOutcome next(ListId l);
    ListOutcome last(ListId l);
    // The test-report page's copy: the entry above the selected row into the entry fields.
    ListOutcome copy(ListId l);
    // A click on a grid cell: the grid has moved the selection to the clicked row (rows 1 to
    // n + 1 only); the row's values go into the entry fields.
    void cellClicked(ListId l, int row);

    // Leaving the applicant page: whether to offer the applicant as a factory (a business
    // number that no factory entry holds in its first column).
    bool applicantOfferNeeded() const;
    // The offer accepted: the applicant's number, company and address become a new factory
    // entry, which is selected; the factory entry fields are not touched.
    void appendApplicantAsFactory();

    // Run by add and modify after the entry check, before the entry fields are written: the
    // window's own check of its entry controls (the date field's calendar check, which would
    // otherwise run only when the focus leaves the field). False stops the action; the check
    // has already said why.
    std::function<bool(ListId)> entryControlCheck;

signals:
    void selectionChanged(rpt::ListId l);
    void entryValuesChanged(rpt::ListId l);

private:
    static int idx(ListId l) { return static_cast<int>(l); }
    void select(ListId l, int row);
    void copyRowToEntry(ListId l);
    // Runs the entry check; on a problem empties the fields it names and fills outcome.
    bool passesEntryCheck(ListId l, ListOutcome& outcome);
    bool entryControlsPass(ListId l);
    // The entry fields, trimmed, written over the given entry's shown fields; false, with the
    // outcome filled, when the code digit test refuses the code.
    bool writeEntryFields(ListId l, Entry& target, ListOutcome& outcome) const;
    void onListChanged(ListId l);

    ApplicationRecord& record_;
    std::array<int, kListCount> selected_{1, 1, 1, 1, 1};
    std::array<int, kListCount> knownCount_{};
    std::array<Entry, kListCount> entry_;
    bool editing_ = false;  // the record changes under a list action of our own
};

}  // namespace rpt
