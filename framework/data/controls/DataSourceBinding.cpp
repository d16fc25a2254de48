/*
 * Lets the data-aware controls work on a platform data source through the IDBSource and IDBField
 * interfaces. A data link owned by the binding turns the data set's events into the two signals.
 * FieldByName hands out small field objects that look up the real field by name at each use, so a
 * control can keep one while the data set's fields are remade. Record numbers are 0-based here and
 * 1-based in the data set.
 */
#include "framework/data/controls/DataSourceBinding.h"

#include "platform/data/TDataLink.h"
#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"

namespace {

// Reads one row of a data set without moving to it (the data set's own row loader).
struct RowPeek : TDataSet {
    using TDataSet::InternalLoadRow;
};

}  // namespace

class TDataSourceBinding::Link : public TDataLink {
public:
    explicit Link(TDataSourceBinding* owner) : m_owner(owner) {}

protected:
    // Opening or closing changes both the state and the records, so both signals go out, the state
    // first.
    void ActiveChanged() override {
        emit m_owner->stateChanged();
        emit m_owner->dataChanged();
    }
    void EditingChanged() override { emit m_owner->stateChanged(); }
    void RecordChanged(TField*) override { emit m_owner->dataChanged(); }
    void DataSetChanged() override { emit m_owner->dataChanged(); }
    void DataSetScrolled(int) override { emit m_owner->dataChanged(); }

private:
    TDataSourceBinding* m_owner;
};

// One field by name; every call reaches the data set's current field object of that name
// (found again when the data set's fields were made anew).
class TDataSourceBinding::Field : public IDBField {
public:
    Field(const TDataSourceBinding* owner, QString name)
        : m_owner(owner), m_name(std::move(name)) {}
    // Finds the field by name only when the data set or its FieldsStamp differs from the last
    // time. The stamp matters because remade fields leave the old pointer invalid while the data
    // set stays the same. A name not found is remembered as null under the same rule.
    TField* field() const {
        TDataSet* ds = m_owner->DataSet();
        if (!ds) return nullptr;
        if (ds != m_foundIn || ds->FieldsStamp() != m_stamp) {
            m_found = ds->FindField(m_name);
            m_foundIn = ds;
            m_stamp = ds->FieldsStamp();
        }
        return m_found;
    }
    QString FieldName() const override { return m_name; }
    // Without the real field the name itself serves as caption.
    QString DisplayName() const override {
        TField* f = field();
        return f ? f->DisplayName() : m_name;
    }
    QString Text() const override {
        TField* f = field();
        return f ? f->Text() : QString();
    }
    void SetText(const QString& text) override {
        if (TField* f = field()) f->SetText(text);
    }
    QVariant Value() const override {
        TField* f = field();
        return f ? f->Value() : QVariant();
    }
    void SetValue(const QVariant& value) override {
        if (TField* f = field()) f->SetValue(value);
    }
    void Clear() override {
        if (TField* f = field()) f->Clear();
    }
    // A field that cannot be found counts as read-only.
    bool ReadOnly() const override {
        TField* f = field();
        return !f || f->ReadOnly();
    }
    bool IsDataField() const override {
        TField* f = field();
        return f && f->IsDataField();
    }
    QString EditMask() const override {
        TField* f = field();
        return f ? f->EditMask() : QString();
    }
    void SetEditMask(const QString& mask) override {
        if (TField* f = field()) f->SetEditMask(mask);
    }
    bool IsNumeric() const override {
        TField* f = field();
        return f && f->TypeGroup() == TFieldTypeGroup::Numeric;
    }

private:
    const TDataSourceBinding* m_owner;
    QString m_name;
    // Mutable, because the const getters refresh this lookup.
    mutable TDataSet* m_foundIn = nullptr;
    mutable quint64 m_stamp = 0;
    mutable TField* m_found = nullptr;
};

TDataSourceBinding::TDataSourceBinding(TDataSource* source, QObject* parent)
    : IDBSource(parent), m_link(std::make_unique<Link>(this)) {
    // Nothing can be connected to the signals yet, so a listener has to read the present state
    // itself when it connects.
    m_link->SetDataSource(source);
}

TDataSourceBinding::~TDataSourceBinding() = default;

TDataSource* TDataSourceBinding::Source() const {
    return m_link->DataSource();
}

TDataSet* TDataSourceBinding::DataSet() const {
    return m_link->DataSet();
}

// The field must exist in the data set now, even if an object for it was made before. m_fields
// keeps one object per upper-cased name, so "Name" and "NAME" share it, under the spelling asked
// for first. m_spelled is a shortcut from each exact spelling to that object and spares the
// upper-casing.
IDBField* TDataSourceBinding::FieldByName(const QString& name) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->FindField(name)) return nullptr;
    // Asked again and again under the same spelling: found so first.
    if (const auto same = m_spelled.constFind(name); same != m_spelled.constEnd())
        return same.value();
    std::shared_ptr<Field>& f = m_fields[name.toUpper()];
    if (!f) f = std::make_shared<Field>(this, name);
    m_spelled.insert(name, f.get());
    return f.get();
}

TNavDataState navStateOf(TDataSetState state) {
    switch (state) {
        case dsInactive:
            return TNavDataState::Inactive;
        case dsBrowse:
            return TNavDataState::Browse;
        case dsEdit:
            return TNavDataState::Edit;
        case dsInsert:
            return TNavDataState::Insert;
        // States outside these four, such as those a data set passes through while calculating
        // fields, become Other, which Editing() does not count as editing.
        default:
            return TNavDataState::Other;
    }
}

TNavDataState TDataSourceBinding::State() const {
    TDataSource* s = Source();
    return navStateOf(s ? s->State() : dsInactive);
}

bool TDataSourceBinding::Edit() {
    return m_link->Edit();
}

int TDataSourceBinding::RecordCount() const {
    TDataSet* ds = DataSet();
    return ds ? ds->RecordCount() : 0;
}

// Turns the data set's 1-based number into a 0-based one: RecNo 5 gives 4. If there are records
// but RecNo is not positive, the first one is assumed; a closed or empty set gives -1.
int TDataSourceBinding::CurrentRecord() const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return -1;
    return ds->RecNo() > 0 ? ds->RecNo() - 1 : 0;
}

void TDataSourceBinding::MoveBy(int distance) {
    if (TDataSet* ds = DataSet(); ds && ds->Active()) ds->MoveBy(distance);
}

// The current record's text comes from the field object. Another record's comes from its stored
// value through toString, so the field's own Text() has no part in it.
QString TDataSourceBinding::TextAt(int record, const QString& name) const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return QString();
    TField* f = ds->FindField(name);
    if (!f) return QString();
    if (record == CurrentRecord()) return f->Text();
    // A negative FieldNo marks a field without a place in the loaded row, so it has no text to
    // give for other records.
    if (record < 0 || record >= ds->RecordCount() || f->FieldNo() < 0) return QString();
    // The pointer taken through RowPeek is a member of TDataSet itself, so it can be called on any
    // data set without a cast, and the current record stays where it is.
    QVector<QVariant> values;
    (ds->*(&RowPeek::InternalLoadRow))(record, values);
    // A position beyond the loaded values gives an invalid QVariant, which counts as null and ends
    // as an empty text.
    const QVariant v = values.value(f->FieldNo());
    return v.isNull() ? QString() : v.toString();
}
