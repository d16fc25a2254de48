/*
 * Holds the cursor, the record buffer and the state machine of a data set, and leaves the storage
 * of rows to the Internal steps of a descendant. The current record is a copy in buffer_, with
 * calculated and lookup values beside it in calcBuffer_; an edit changes that copy until Post
 * hands it to InternalPost. Moves first settle a pending edit through CheckBrowseMode, then set
 * row_, reload the buffers and tell the followers. Rows are fetched as a move or search needs
 * them, through ensureRow. Changes reach the followers through DataEvent, which holds them back
 * while controls are disabled.
 */
#include "platform/data/TDataSet.h"

#include "platform/data/DataMessages.h"
#include "platform/os/VclErrors.h"

#include <QDateTime>

#include <atomic>

namespace {

// Values compared the way a search by field values expects: null only equals null, numbers by
// value, anything else by its text.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (a == b) return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    // Two texts that both read as numbers are compared as numbers as well: "007" matches "7", and
    // "1.0" matches 1.
    if (okA && okB) return x == y;
    return a.toString() == b.toString();
}

QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) out << n.trimmed();
    return out;
}

}  // namespace

namespace {
// Stamps of field lists, unique over all data sets (a data set made where another was gets
// another stamp).
quint64 nextFieldsStamp() {
    // Atomic, so data sets made on different threads cannot draw the same stamp. The first stamp
    // given is 1.
    static std::atomic<quint64> last{0};
    return ++last;
}
}  // namespace

TDataSet::TDataSet(QObject* owner) : QObject(owner), fieldsStamp_(nextFieldsStamp()) {}

void TDataSet::fieldsChanged() {
    fieldsStamp_ = nextFieldsStamp();
}

TDataSet::~TDataSet() {
    // The concrete data set has gone already; only the sources need to hear of it.
    state_ = dsInactive;
    // A copy is walked, since a source may take itself off dataSources_ while it hears of the end.
    const QList<IDataSetFollower*> sources = dataSources_;
    for (IDataSetFollower* s : sources) s->dataSetGone();
}

// ---- opening and closing ----

void TDataSet::SetActive(bool active) {
    if (loading_) {
        // Only the last request made while loading counts: true followed by false leaves the data
        // set closed.
        openWhenLoaded_ = active;
        return;
    }
    if (active)
        Open();
    else
        Close();
}

void TDataSet::EndLoad() {
    loading_ = false;
    Loaded();
}

void TDataSet::Loaded() {
    if (openWhenLoaded_) {
        // Cleared before opening, so a later call of Loaded does not open the data set again after
        // it was closed.
        openWhenLoaded_ = false;
        Open();
    }
}

void TDataSet::Open() {
    if (loading_) {
        openWhenLoaded_ = true;
        return;
    }
    if (Active()) return;
    // Outside the try block: if this step throws, no cursor has been opened yet and there is
    // nothing to undo.
    DoBeforeOpen();
    try {
        OpenCursor();
        bindFields();
    } catch (...) {
        closeAfterFailure();
        throw;
    }
    // The state changes only after the cursor is open and every data field has its column, so a
    // failed open never shows as browsing.
    state_ = dsBrowse;
    modified_ = false;
    resetCursor();
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
    call(AfterOpen);
}

// Inactive, with the rows and the record buffers let go.
void TDataSet::closeRows() {
    // The state goes first, so a field read while the rows are being let go gives an empty value
    // instead of reaching into them.
    state_ = dsInactive;
    modified_ = false;
    InternalClose();
    row_ = -1;
    bof_ = eof_ = true;
    buffer_.clear();
    calcBuffer_.clear();
}

void TDataSet::dropDefaultFields() {
    // Only fields made by bindFields go. Fields added through AddField outlive a close and are
    // bound again at the next open.
    if (!defaultFields_) return;
    fields_.clear();
    fieldsChanged();
    defaultFields_ = false;
    DataEvent(deLayoutChange);
}

void TDataSet::closeAfterFailure() {
    // A second error while cleaning up is swallowed, so that the caller's rethrow still reports
    // the error that made the open fail.
    try {
        InternalClose();
    } catch (...) {
    }
    dropDefaultFields();
}

void TDataSet::Close() {
    if (!Active()) return;
    call(BeforeClose);
    // A pending edit is dropped, as closing never writes.
    closeRows();
    dropDefaultFields();
    DataEvent(deUpdateState);
    call(AfterClose);
}

// Reads the rows again while keeping the field objects, so controls hold on to their fields and
// get one deDataSetChange instead of a close and an open. That shortcut needs plain browsing; when
// loading, closed or editing, an ordinary Close and Open is done.
void TDataSet::Reopen() {
    if (loading_ || state_ != dsBrowse) {
        Close();
        Open();
        return;
    }
    call(BeforeClose);
    // Inactive to the handlers while the rows are read again; the controls are told at the end.
    closeRows();
    call(AfterClose);
    // Copied before OpenCursor, which may fill the definitions anew; without the copy there would
    // be nothing to compare the new columns with.
    const TFieldDefs before = fieldDefs_;
    const auto sameColumns = [&] {
        if (before.Count() != fieldDefs_.Count()) return false;
        for (int i = 0; i < before.Count(); ++i)
            if (before[i].Name != fieldDefs_[i].Name ||
                before[i].DataType != fieldDefs_[i].DataType || before[i].Size != fieldDefs_[i].Size)
                return false;
        return true;
    };
    // What a close tells the controls, when the reopen fails or the columns changed.
    const auto closed = [&] {
        closeAfterFailure();
        DataEvent(deUpdateState);
    };
    DoBeforeOpen();
    try {
        OpenCursor();
        if (!sameColumns()) {
            // Fields made from the old definitions no longer fit. They are dropped with the cursor
            // just opened, and Open starts again from the beginning and makes new ones.
            closed();
            Open();
            return;
        }
        bindFields();
    } catch (...) {
        closed();
        throw;
    }
    state_ = dsBrowse;
    resetCursor();
    DataEvent(deDataSetChange);
    call(AfterOpen);
}

void TDataSet::bindFields() {
    // An empty list gets one field per column. A list that already has fields, including made-up
    // ones kept by Reopen, is only bound again by name.
    if (fields_.empty()) {
        defaultFields_ = true;
        for (const TFieldDef& d : fieldDefs_.items()) {
            auto f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size);
            f->SetRequired(d.Required);
            fields_.push_back(std::move(f));
            fieldsChanged();
        }
    }
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = fields_[i].get();
        f->index_ = i;
        // fieldNo_ is the column in buffer_, index_ the place in fields_ and calcBuffer_.
        // Calculated and lookup fields have no column and keep −1.
        f->fieldNo_ = -1;
        if (f->kind_ != fkData) continue;
        const int no = fieldDefs_.IndexOf(f->fieldName_);
        if (no < 0) throw EDatabaseError(datamsg::fieldNotFound(f->fieldName_));
        f->fieldNo_ = no;
    }
}

TField* TDataSet::FindField(const QString& fieldName) const {
    // The name as the field spells it first (the usual ask, and a cheap comparison).
    for (const auto& f : fields_)
        if (f->fieldName_ == fieldName) return f.get();
    // Only when no name matches exactly does case stop mattering. With fields "ID" and "id",
    // asking for "id" finds the second one, though the first would match here.
    for (const auto& f : fields_)
        if (f->fieldName_.compare(fieldName, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& fieldName) const {
    if (TField* f = FindField(fieldName)) return f;
    throw EDatabaseError(datamsg::fieldNotFound(fieldName));
}

TField* TDataSet::AddField(const QString& fieldName, TFieldType type, int size, TFieldKind kind) {
    // Added to an open data set with made-up fields, those stay (controls show them) and become
    // persistent with it.
    defaultFields_ = false;
    fields_.push_back(std::make_unique<TField>(this, fieldName, type, size, kind));
    fieldsChanged();
    TField* f = fields_.back().get();
    f->index_ = FieldCount() - 1;
    if (Active()) {
        if (kind == fkData) {
            f->fieldNo_ = fieldDefs_.IndexOf(fieldName);
            if (f->fieldNo_ < 0) {
                // The field was already appended, so it is taken out again before the error
                // leaves; otherwise a field without a column would stay in the list.
                fields_.pop_back();
                fieldsChanged();
                throw EDatabaseError(datamsg::fieldNotFound(fieldName));
            }
        }
        calcBuffer_.resize(FieldCount());
        calculate();
        DataEvent(deLayoutChange);
    }
    return f;
}

void TDataSet::RemoveField(TField* field) {
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (it->get() != field) continue;
        fields_.erase(it);
        fieldsChanged();
        // The places behind the removed field move down by one: of fields 0, 1 and 2, removing 1
        // makes the last one 1. fieldNo_ stays, as the columns have not changed.
        for (int i = 0; i < FieldCount(); ++i) fields_[i]->index_ = i;
        if (Active()) {
            calcBuffer_.resize(FieldCount());
            calculate();
            DataEvent(deLayoutChange);
        }
        return;
    }
}

// ---- the current record ----

QVariant TDataSet::fieldValue(const TField* field) const {
    // Closed data sets, unbound fields and places outside the buffers all read as an empty value
    // rather than as an error.
    if (!Active()) return {};
    if (field->kind_ != fkData)
        return field->index_ < calcBuffer_.size() ? calcBuffer_[field->index_] : QVariant();
    if (field->fieldNo_ < 0 || field->fieldNo_ >= buffer_.size()) return {};
    return buffer_[field->fieldNo_];
}

QVariant TDataSet::fieldOldValue(const TField* field) const {
    // A calculated or lookup field has no stored original, so its current value is given. A record
    // being inserted has no old values at all.
    if (!Active() || field->kind_ != fkData || field->fieldNo_ < 0) return fieldValue(field);
    if (state_ == dsInsert || row_ < 0) return {};
    return InternalOldValue(row_, field->fieldNo_);
}

// Works for descendants that keep no originals: a pending edit lives in buffer_ only, so the
// stored row still has the values from before it.
QVariant TDataSet::InternalOldValue(int row, int fieldNo) const {
    QVector<QVariant> values;
    InternalLoadRow(row, values);
    return fieldNo < values.size() ? values[fieldNo] : QVariant();
}

void TDataSet::setFieldValue(TField* field, const QVariant& value) {
    checkActive();
    // While OnCalcFields runs, only calculated and lookup fields can be set. A data field falls
    // through to the next check and is refused as not editing.
    if (field->kind_ != fkData && state_ == dsCalcFields) {
        calcBuffer_[field->index_] = value;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError(datamsg::notEditing());
    if (field->readOnly_ || field->kind_ != fkData)
        throw EDatabaseError(datamsg::readOnlyField(field->DisplayName()));
    // Converted before the buffer is touched, so a value the field cannot take leaves the record
    // as it was.
    const QVariant converted = field->Convert(value);
    QVariant& slot = buffer_[field->fieldNo_];
    const QVariant before = slot;
    // Stored before OnValidate runs, so the handler reads the new value through the field. If it
    // throws, the old value is put back and neither modified_ nor any listener learns of the
    // attempt.
    slot = converted;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            buffer_[field->fieldNo_] = before;
            throw;
        }
    }
    modified_ = true;
    // Calculated values are renewed before the event and OnChange, so whoever hears of the change
    // sees them matching the new value.
    calculate();
    DataEvent(deFieldChange, field);
    if (field->OnChange) field->OnChange(field);
}

void TDataSet::loadCurrent() {
    if (row_ >= 0)
        InternalLoadRow(row_, buffer_);
    else
        buffer_.fill(QVariant(), fieldDefs_.Count());
    // A row may come with fewer or more values than there are columns; buffer_ is brought to the
    // column count, because bound fields index it by fieldNo_ when written.
    if (buffer_.size() != fieldDefs_.Count()) buffer_.resize(fieldDefs_.Count());
    calculate();
}

void TDataSet::calculate() {
    // Without calculated or lookup fields there is nothing to do (a value set on a data set of
    // many fields should not cost a pass over all of them).
    bool calculated = false;
    for (const auto& f : fields_)
        if (f->kind_ != fkData) {
            calculated = true;
            break;
        }
    if (!calculated) {
        // Even with nothing to calculate, calcBuffer_ keeps one place per field, as index_ is used
        // to address it.
        if (calcBuffer_.size() != FieldCount()) calcBuffer_.fill(QVariant(), FieldCount());
        return;
    }
    calcBuffer_.fill(QVariant(), FieldCount());
    bool any = false;
    for (const auto& f : fields_) {
        if (f->kind_ == fkData) continue;
        any = true;
        if (f->kind_ != fkLookup || !f->lookupDataSet_) continue;
        QVariantList keys;
        for (const QString& name : splitNames(f->keyFields_)) {
            const TField* k = FindField(name);
            // A key name that matches no field gives a null key, which can match only rows whose
            // key is null.
            keys << (k ? k->Value() : QVariant());
        }
        if (!keys.isEmpty() && (row_ >= 0 || state_ == dsInsert))
            calcBuffer_[f->index_] =
                f->lookupDataSet_->Lookup(f->lookupKeyFields_, keys, f->lookupResultField_);
    }
    // Lookups are filled by now, so the handler can use their results. The reverse does not hold:
    // a lookup keyed on a calculated field sees it still empty.
    if (!any || !OnCalcFields || (row_ < 0 && state_ != dsInsert)) return;
    const TDataSetState saved = state_;
    // Set directly, not through setState, which would clear modified_ and send an event in the
    // middle of an edit. The saved state comes back on an error too, or the data set would be
    // stuck in dsCalcFields.
    state_ = dsCalcFields;
    try {
        OnCalcFields(this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void TDataSet::Resync() {
    if (!Active()) return;
    const int count = InternalRecordCount();
    // With the cursor on row 9 and only 4 rows left, it lands on row 3. With none left it becomes
    // −1, the mark for no current row.
    if (row_ >= count) row_ = count - 1;
    if (row_ < 0 && count > 0) row_ = 0;
    if (row_ < 0) bof_ = eof_ = true;
    loadCurrent();
    DataEvent(deDataSetChange);
}

void TDataSet::resetCursor() {
    // Asking for row 0 fetches the first packet if none is held. If no row comes, row_ is −1 and
    // BOF and EOF are both true.
    row_ = ensureRow(0) ? 0 : -1;
    bof_ = true;
    eof_ = row_ < 0;
    buffer_.clear();
    loadCurrent();
}

// ---- moves ----

bool TDataSet::ensureRow(int row) {
    if (row < 0) return false;
    // Fetches until the row is held or no more come. With packets of 100 rows and none held,
    // asking for row 250 fetches three, ending with 300 rows.
    while (row >= InternalRecordCount())
        if (!InternalFetchMore()) return false;
    return true;
}

bool TDataSet::IsEmpty() const {
    // A record being inserted counts, although it is not among the stored rows yet.
    return !Active() || (InternalRecordCount() == 0 && state_ != dsInsert);
}

int TDataSet::RecNo() const {
    if (!Active() || state_ == dsInsert || row_ < 0) return 0;
    return row_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    // A number out of range leaves the cursor where it is without an error, but a pending edit has
    // already been posted or cancelled.
    if (recNo < 1 || !ensureRow(recNo - 1)) return;
    scrollTo(recNo - 1, false, false);
}

int TDataSet::RecordCount() const {
    return Active() ? InternalRecordCount() : 0;
}

void TDataSet::scrollTo(int row, bool bof, bool eof) {
    call(BeforeScroll);
    // Taken before row_ changes; links get it as the number of rows moved, negative towards the
    // start.
    const int distance = row - row_;
    row_ = row;
    // The flags are right before anyone hears of the move (a navigator reads them then).
    bof_ = bof;
    eof_ = eof;
    loadCurrent();
    DataEvent(deDataSetScroll, nullptr, distance);
    call(AfterScroll);
}

void TDataSet::First() {
    checkActive();
    CheckBrowseMode();
    call(BeforeScroll);
    resetCursor();
    DataEvent(deDataSetChange);
    call(AfterScroll);
}

void TDataSet::Last() {
    checkActive();
    CheckBrowseMode();
    call(BeforeScroll);
    // The last row is known only once every packet has been read, so this can be costly on a large
    // result.
    InternalFetchAll();
    const int count = InternalRecordCount();
    row_ = count - 1;
    eof_ = true;
    bof_ = count == 0;
    loadCurrent();
    DataEvent(deDataSetChange);
    call(AfterScroll);
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
    checkActive();
    CheckBrowseMode();
    if (distance == 0 || row_ < 0) return 0;
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    // On row 3 of rows 0 to 4, a move by 5 is cut back to row 4, sets EOF and returns 1. Next on
    // row 4 also sets EOF but returns 0, and a further Next returns at once.
    int target = row_ + distance;
    bool hitEnd = false;
    if (distance > 0 && !ensureRow(target)) {
        target = InternalRecordCount() - 1;
        hitEnd = true;
    } else if (distance < 0 && target < 0) {
        target = 0;
        hitEnd = true;
    }
    const int moved = target - row_;
    // Also a move that only finds the end is told, so that BOF and EOF are heard.
    scrollTo(target, distance < 0 && hitEnd, distance > 0 && hitEnd);
    return moved;
}

bool TDataSet::Locate(const QString& keyFields, const QVariantList& keyValues) {
    checkActive();
    CheckBrowseMode();
    QList<const TField*> keys;
    for (const QString& name : splitNames(keyFields)) keys << FieldByName(name);
    // No keys, or a different number of names and values, counts as not found. An unknown field
    // name has already thrown in FieldByName.
    if (keys.isEmpty() || keys.size() != keyValues.size()) return false;
    QVector<QVariant> values;
    const int row = findRow(keys, keyValues, values);
    if (row < 0) return false;
    scrollTo(row, false, false);
    return true;
}

int TDataSet::findRow(const QList<const TField*>& keys, const QVariantList& keyValues,
                      QVector<QVariant>& values) {
    // Goes through the rows in order from the first, fetching packets on the way, so a value that
    // is not there brings in all rows. The cursor does not move, and values is left holding the
    // matching row, from which Lookup takes its result.
    for (int row = 0; ensureRow(row); ++row) {
        InternalLoadRow(row, values);
        bool match = true;
        for (int i = 0; i < keys.size() && match; ++i) {
            const TField* k = keys[i];
            // A calculated or lookup field has no column in the stored row and is compared as
            // null.
            const QVariant v = k->fieldNo_ >= 0 ? values.value(k->fieldNo_) : QVariant();
            match = sameValue(v, keyValues[i]);
        }
        if (match) return row;
    }
    return -1;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues,
                          const QString& resultField) {
    if (!Active()) return {};
    QList<const TField*> keys;
    for (const QString& name : splitNames(keyFields)) {
        const TField* k = FindField(name);
        // Unlike Locate, a wrong name gives an empty result instead of an error, and the cursor
        // and any pending edit are left alone.
        if (!k || k->fieldNo_ < 0) return {};
        keys << k;
    }
    const TField* result = FindField(resultField);
    if (!result || result->fieldNo_ < 0 || keys.size() != keyValues.size()) return {};
    QVector<QVariant> values;
    if (findRow(keys, keyValues, values) < 0) return {};
    return values.value(result->fieldNo_);
}

// ---- editing ----

void TDataSet::checkActive() const {
    if (!Active()) throw EDatabaseError(datamsg::notBrowsing());
}

bool TDataSet::CanModify() const {
    return Active() && !readOnly_ && InternalCanModify();
}

void TDataSet::checkCanModify() const {
    if (!CanModify()) throw EDatabaseError(datamsg::readOnlyDataSet());
}

void TDataSet::setState(TDataSetState state) {
    if (state_ == state) return;
    state_ = state;
    modified_ = false;
    DataEvent(deUpdateState);
}

bool TDataSet::runWithErrorEvent(const TDataSetErrorEvent& handler,
                                 const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const EDatabaseError& e) {
            if (!handler) throw;
            // daFail stands unless the handler chooses otherwise, and rethrows the original error.
            // daRetry runs the step again as often as the handler asks; daAbort replaces the error
            // with EAbort. Other exception types pass by the handler.
            TDataAction action = daFail;
            handler(this, e, action);
            if (action == daRetry) continue;
            if (action == daAbort) throw EAbort();
            throw;
        }
    }
}

void TDataSet::Edit() {
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (InternalRecordCount() == 0) {
        Insert();
        return;
    }
    checkCanModify();
    DoBeforeEdit();
    runWithErrorEvent(OnEditError, [] {});
    // setState also clears modified_, so an edit in which nothing is set is cancelled, not posted,
    // when the cursor leaves the record.
    setState(dsEdit);
    DataEvent(deRecordChange);
    call(AfterEdit);
}

void TDataSet::Insert() {
    startInsert(false);
}

void TDataSet::Append() {
    startInsert(true);
}

// Insert before the current row, or Append after the last (all rows fetched first).
void TDataSet::startInsert(bool append) {
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    DoBeforeInsert();
    call(BeforeScroll);
    if (append) {
        InternalFetchAll();
        insertRow_ = InternalRecordCount();
    } else {
        // row_ itself stays on the old row during the insert, so Cancel can go back to it. An
        // empty data set inserts at 0.
        insertRow_ = row_ < 0 ? 0 : row_;
    }
    // Emptied before the state changes, because listeners to the state event may read the fields
    // and would otherwise see the old row's values in the new record.
    buffer_.fill(QVariant(), fieldDefs_.Count());
    setState(dsInsert);
    if (append) eof_ = true;
    calculate();
    try {
        DoOnNewRecord();
    } catch (...) {
        state_ = dsBrowse;
        loadCurrent();
        DataEvent(deUpdateState);
        throw;
    }
    // Values given by DoOnNewRecord do not count as changes: leaving the new record without
    // setting anything more cancels it.
    modified_ = false;
    DataEvent(deDataSetChange);
    call(AfterInsert);
    call(AfterScroll);
}

void TDataSet::AppendRecord(const QVector<QVariant>& values) {
    Append();
    // Values go to the fields in list order; surplus ones are ignored, and fields without one keep
    // what the new record gave them.
    const qsizetype n = std::min<qsizetype>(values.size(), qsizetype(fields_.size()));
    for (qsizetype i = 0; i < n; ++i) {
        TField* f = fields_[size_t(i)].get();
        const QVariant& v = values[i];
        if (!v.isValid()) continue;  // stays as the new record has it
        // A field with events of its own, or one that refuses a value, as set alone.
        if (f->kind_ != fkData || f->readOnly_ || f->OnValidate || f->OnChange) {
            setFieldValue(f, v);
            continue;
        }
        // Skips the recalculation and the event setFieldValue would cause for each field; both
        // follow once for the whole record after the loop.
        buffer_[f->fieldNo_] = f->Convert(v);
        modified_ = true;
    }
    calculate();
    DataEvent(deRecordChange);
    Post();
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError(datamsg::notEditing());
    DataEvent(deUpdateRecord);
}

void TDataSet::doPost() {
    // Read-only fields are let off the required check, since setFieldValue would refuse to fill
    // them.
    for (const auto& f : fields_)
        if (f->kind_ == fkData && f->required_ && !f->readOnly_ && buffer_[f->fieldNo_].isNull())
            throw EDatabaseError(datamsg::requiredField(f->DisplayName()));
    const bool inserting = state_ == dsInsert;
    InternalPost(inserting ? insertRow_ : row_, inserting, buffer_);
    // row_ moves to the new row only after InternalPost succeeded; if it throws, the record, state
    // and insert position remain for a retry or a cancel.
    if (inserting) row_ = insertRow_;
}

void TDataSet::Post() {
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    // Controls write their input first, so that DoBeforePost and the required check see the final
    // values.
    UpdateRecord();
    DoBeforePost();
    runWithErrorEvent(OnPostError, [this] { doPost(); });
    bof_ = eof_ = false;
    setState(dsBrowse);
    // Read back from the stored rows, so the buffer shows what InternalPost kept.
    loadCurrent();
    DataEvent(deDataSetChange);
    call(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    call(BeforeCancel);
    // Noted before setState, after which the state no longer tells an insert from an edit.
    const bool inserting = state_ == dsInsert;
    setState(dsBrowse);
    if (inserting) {
        if (row_ >= InternalRecordCount()) row_ = InternalRecordCount() - 1;
        // An append had set EOF, so the flags are worked out again from the row returned to: BOF
        // on the first row, both when there is none.
        bof_ = row_ <= 0;
        eof_ = row_ < 0;
    }
    loadCurrent();
    DataEvent(deDataSetChange);
    call(AfterCancel);
}

void TDataSet::Delete() {
    checkActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0 || row_ < 0) throw EDatabaseError(datamsg::dataSetEmpty());
    checkCanModify();
    // Only the event is sent; CheckBrowseMode itself would post a pending edit to a row about to
    // be deleted.
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    call(BeforeScroll);
    runWithErrorEvent(OnDeleteError, [this] { InternalDelete(row_); });
    setState(dsBrowse);
    // The following row has moved into the freed place, so row_ usually stays. Deleting row 4 of
    // rows 0 to 4 with nothing left to fetch steps back to row 3; deleting the only row gives −1.
    if (!ensureRow(row_)) row_ = InternalRecordCount() - 1;
    if (row_ < 0) bof_ = eof_ = true;
    loadCurrent();
    DataEvent(deDataSetChange);
    call(AfterDelete);
    call(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
    checkActive();
    DataEvent(deCheckBrowseMode);
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();
    // Looked at only after UpdateRecord, since the controls' pending input may be the first change
    // to the record.
    if (modified_)
        Post();
    else
        Cancel();
}

// ---- data sources ----

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    // Calls nest: only the one matching the first disable reports, and whatever happened meanwhile
    // is told as one state event and one data set event.
    if (--disableCount_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        DataEvent(deUpdateState);
        DataEvent(deDataSetChange);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
    if (disableCount_ > 0) {
        // The event itself is lost, whatever its kind. That includes deUpdateRecord, so a post
        // made while controls are disabled does not collect their pending input.
        changedWhileDisabled_ = true;
        return;
    }
    // A follower may remove itself or another while it handles the event. The copy keeps the loop
    // valid, and the check skips those already removed.
    const QList<IDataSetFollower*> sources = dataSources_;
    for (IDataSetFollower* s : sources)
        if (dataSources_.contains(s)) s->dataEvent(event, field, distance);
}

void TDataSet::addDataSource(IDataSetFollower* source) {
    // Adding a source twice has no effect, so it hears each event once.
    if (!dataSources_.contains(source)) dataSources_.append(source);
}

void TDataSet::removeDataSource(IDataSetFollower* source) {
    dataSources_.removeAll(source);
}
