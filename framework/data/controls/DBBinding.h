// What the data-aware controls need of the data they show: a data source (the current record's
// fields, the data set's state, moving, starting an edit, and, for the control grid, the texts
// of records other than the current one) and a field. The data side adapts its data sources
// and fields to these; the controls know nothing else of them.
#pragma once

#include "framework/NavDataTarget.h"

#include <QObject>
#include <QString>
#include <QVariant>

// One field of a data set, as it stands on the current record.
class IDBField {
public:
    virtual ~IDBField() = default;
    virtual QString FieldName() const = 0;
    virtual QString DisplayName() const = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual QVariant Value() const = 0;
    virtual void SetValue(const QVariant& value) = 0;
    // Sets the field to null.
    virtual void Clear() = 0;
    virtual bool ReadOnly() const = 0;
    // A plain data field (not calculated, not a lookup).
    virtual bool IsDataField() const = 0;
    virtual QString EditMask() const = 0;
    virtual void SetEditMask(const QString& mask) = 0;
    // Numbers compare by value in query conditions; everything else as text.
    virtual bool IsNumeric() const { return false; }
};

// A data source as the data-aware controls see it. It reports a moved record or changed data
// with dataChanged(), and a change of the data set's state with stateChanged().
class IDBSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The field of that name, or nullptr.
    virtual IDBField* FieldByName(const QString& name) = 0;
    virtual TNavDataState State() const = 0;
    bool Editing() const {
        const TNavDataState s = State();
        return s == TNavDataState::Edit || s == TNavDataState::Insert;
    }
    // Starts editing the current record when it is browsing; false when it cannot be edited.
    virtual bool Edit() = 0;
    // Records fetched and the current one (0-based, -1 without records).
    virtual int RecordCount() const = 0;
    virtual int CurrentRecord() const = 0;
    // Moves the current record by a number of records (bounded by the data).
    virtual void MoveBy(int distance) = 0;
    // The text of a field in another record (for the control grid's other panels).
    virtual QString TextAt(int record, const QString& field) const = 0;

signals:
    void dataChanged();
    void stateChanged();
};
