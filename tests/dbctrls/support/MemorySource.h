// A data source over records in memory for the data-aware control tests: text fields, the
// states browse, edit and insert, moves, and a log of edits, posts and cancels.
#pragma once

#include "framework/data/controls/DBBinding.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

// Keeps records as maps from field name to value and lets controls read and change the current one
// through field objects. A write through a field starts an edit if the source is browsing, goes
// into a separate buffer and is announced with dataChanged; Post copies the buffer into the row,
// Cancel leaves the row as it was. Reads come from the row while browsing and from the buffer
// otherwise.
class MemorySource;

class MemoryField : public IDBField {
public:
    MemoryField(MemorySource* s, QString name, QString display)
        : m_s(s), m_name(std::move(name)), m_display(std::move(display)) {}
    QString FieldName() const override { return m_name; }
    QString DisplayName() const override { return m_display; }
    QString Text() const override;
    void SetText(const QString& text) override;
    QVariant Value() const override;
    void SetValue(const QVariant& value) override;
    // Stores a null under the field's name, so the buffer still contains the key; like other
    // writes, it can start an edit.
    void Clear() override { SetValue(QVariant()); }
    bool ReadOnly() const override { return readOnly; }
    bool IsDataField() const override { return dataField; }
    QString EditMask() const override { return mask; }
    void SetEditMask(const QString& m) override { mask = m; }
    bool readOnly = false;
    bool dataField = true;
    QString mask;

private:
    MemorySource* m_s;
    QString m_name;
    QString m_display;
};

class MemorySource : public IDBSource {
public:
    QList<QMap<QString, QVariant>> rows;
    std::vector<std::unique_ptr<MemoryField>> fields;
    int cur = -1;
    TNavDataState state = TNavDataState::Browse;
    bool canEdit = true;
    QStringList log;
    QMap<QString, QVariant> buffer;  // the record being edited

    // With the name CODE and n = 3 the rows hold CODE1, CODE2 and CODE3. With n = 0 there is no
    // current record and cur is -1.
    MemorySource(const QStringList& names, int n) {
        for (const QString& f : names)
            fields.push_back(std::make_unique<MemoryField>(this, f, f + QStringLiteral("名")));
        for (int i = 0; i < n; ++i) {
            QMap<QString, QVariant> r;
            for (const QString& f : names) r[f] = QStringLiteral("%1%2").arg(f).arg(i + 1);
            rows.append(r);
        }
        cur = n > 0 ? 0 : -1;
    }
    MemoryField* field(const QString& name) { return static_cast<MemoryField*>(FieldByName(name)); }
    IDBField* FieldByName(const QString& name) override {
        for (auto& f : fields)
            if (f->FieldName() == name) return f.get();
        return nullptr;
    }
    TNavDataState State() const override { return state; }
    // SetValue calls this only in Browse: a second call would reload the buffer from the row and
    // drop pending values.
    bool Edit() override {
        if (!canEdit || cur < 0) return false;
        log << QStringLiteral("Edit");
        buffer = rows[cur];
        state = TNavDataState::Edit;
        emit stateChanged();
        return true;
    }
    // The blank row goes in before the current one: with cur = 1, old row 1 becomes row 2 and cur
    // points at the blank.
    void Insert() {
        rows.insert(cur < 0 ? 0 : cur, {});
        if (cur < 0) cur = 0;
        buffer = {};
        state = TNavDataState::Insert;
        emit stateChanged();
        emit dataChanged();
    }
    // Needs a current record and an edit or insert under way, as the buffer is copied whatever the
    // state.
    void Post() {
        log << QStringLiteral("Post");
        rows[cur] = buffer;
        state = TNavDataState::Browse;
        emit stateChanged();
    }
    void Cancel() {
        // Only an insert added a row to take out again. If it was the sole row, cur drops back to
        // -1.
        if (state == TNavDataState::Insert) rows.removeAt(cur);
        cur = qMin(cur, int(rows.size()) - 1);
        state = TNavDataState::Browse;
        emit stateChanged();
        emit dataChanged();
    }
    int RecordCount() const override { return int(rows.size()); }
    int CurrentRecord() const override { return cur; }
    void MoveBy(int d) override {
        if (rows.isEmpty()) return;
        // Pending changes are posted before the target is worked out, so even a move stopped at
        // the first or last record ends the edit.
        if (state != TNavDataState::Browse) Post();
        const int to = qBound(0, cur + d, int(rows.size()) - 1);
        if (to == cur) return;
        cur = to;
        emit dataChanged();
    }
    // Reads the stored rows, so unposted changes do not show; a record out of range gives an empty
    // text.
    QString TextAt(int record, const QString& f) const override {
        return rows.value(record).value(f).toString();
    }
    // Callers check cur first, since rows[cur] needs a valid index.
    const QMap<QString, QVariant>& current() const {
        return state == TNavDataState::Browse ? rows[cur] : buffer;
    }
    void changed() { emit dataChanged(); }
};

inline QString MemoryField::Text() const {
    return m_s->cur < 0 ? QString() : m_s->current().value(m_name).toString();
}
inline QVariant MemoryField::Value() const {
    return m_s->cur < 0 ? QVariant() : m_s->current().value(m_name);
}
inline void MemoryField::SetText(const QString& text) {
    SetValue(text);
}
inline void MemoryField::SetValue(const QVariant& value) {
    if (m_s->state == TNavDataState::Browse) m_s->Edit();
    m_s->buffer[m_name] = value;
    m_s->changed();
}
