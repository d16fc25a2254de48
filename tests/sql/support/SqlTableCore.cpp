/*
 * Keeps the fetched records of one table in memory and turns edits to them into bound SQL.
 * Controls read and write through the field objects, which reach either the edit buffer or the
 * query record; Post moves the buffer into the row list, and ApplyUpdates sends the posted rows to
 * the database in one transaction. Each row carries its current values, its last known database
 * values and a status, and these decide which statement is sent and what its WHERE clause
 * compares. A detail core reloads when its master signals a different link key. Query conditions
 * are stored first and take effect at the next Open.
 */
#include "SqlTableCore.h"

#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "platform/data/SqlEngine.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// One column of the core as the data-aware controls see it: the current record's value, or
// the query record's while a query is being entered.
class TSqlCoreField : public IDBField {
public:
    TSqlCoreField(TSqlTableCore* core, int column) : m_core(core), m_col(column) {}
    const TSqlColumn& col() const { return m_core->m_columns[m_col]; }
    QString FieldName() const override { return col().name; }
    QString DisplayName() const override {
        return col().label.isEmpty() ? col().name : col().label;
    }
    QString Text() const override { return Value().toString(); }
    // Empty text is stored as null rather than as an empty string, for numeric columns too.
    void SetText(const QString& text) override {
        if (text.isEmpty()) {
            SetValue(QVariant());
            return;
        }
        // Digits are demanded only when a record is edited. In the query record the text stays as
        // typed, even in a numeric column. For a record, " 12 " becomes the number 12 and "12a"
        // throws before the buffer is touched.
        if (col().numeric && !m_core->m_queryRecord) {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (!ok) throw EQelError(QStringLiteral("'%1' 不是有效的數值").arg(text));
            SetValue(n);
            return;
        }
        SetValue(text);
    }
    QVariant Value() const override {
        if (m_core->m_queryRecord) return m_core->m_query.value(m_col);
        const QVector<QVariant>& v = m_core->currentValues();
        // With no current record the value vector is empty, so the size test gives null instead of
        // reading past the end.
        return m_col < v.size() ? v[m_col] : QVariant();
    }
    void SetValue(const QVariant& value) override {
        if (m_core->m_queryRecord) {
            m_core->m_query[m_col] = value;
        } else {
            // Writing to a field starts the edit by itself. Edit() must succeed first because it
            // fills the buffer that cell() indexes; it refuses when the core is closed or has no
            // current record.
            if (!m_core->Editing() && !m_core->Edit())
                throw EQelError(QStringLiteral("資料無法修改"));
            m_core->cell(m_col) = value;
        }
        // This signal also reaches detail cores, so typing in a master's link column can make its
        // details reload before the master is posted.
        emit m_core->dataChanged();
    }
    void Clear() override { SetValue(QVariant()); }
    // A read-only column still accepts a value in the query record, so it can be searched on.
    bool ReadOnly() const override { return col().readOnly && !m_core->m_queryRecord; }
    bool IsDataField() const override { return true; }
    QString EditMask() const override { return m_mask; }
    void SetEditMask(const QString& mask) override { m_mask = mask; }
    bool IsNumeric() const override { return col().numeric; }

private:
    TSqlTableCore* m_core;
    int m_col;
    QString m_mask;
};

QString TSqlTableCore::ReconcileMessage() {
    return QStringLiteral("資料已被其他使用者異動,資料無法更新,");
}

QString TSqlTableCore::ConnectionLostMessage() {
    return QStringLiteral("無法連接資料庫,請稍後再試！");
}

TSqlTableCore::TSqlTableCore(const QString& connectionName, const QString& table,
                             const QList<TSqlColumn>& columns, QObject* parent)
    : IDBSource(parent), m_connection(connectionName), m_table(table), m_columns(columns) {
    // The position in m_fields equals the position in m_columns; FieldByName and the fields' own
    // indexes rely on that.
    for (int i = 0; i < columns.size(); ++i)
        m_fields.push_back(std::make_unique<TSqlCoreField>(this, i));
    m_query.resize(columns.size());
}

// Defined here because the unique_ptr members need the complete TSqlCoreField, which the header
// only declares.
TSqlTableCore::~TSqlTableCore() = default;

void TSqlTableCore::setMaster(TSqlTableCore* master,
                              const QList<QPair<QString, QString>>& detailToMaster) {
    // Drops the old master's signals, so that only the new master can trigger a reload.
    if (m_master) disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterLinks = detailToMaster;
    if (!master) return;
    master->m_details << this;
    connect(master, &IDBSource::dataChanged, this, &TSqlTableCore::masterMoved);
}

void TSqlTableCore::addControl(QObject* control) {
    m_controls << control;
}

void TSqlTableCore::setUser(const TNavRights& rights) {
    m_hasUser = true;
    m_rights = rights;
    changed(TNavChange::User);
}

IDBField* TSqlTableCore::FieldByName(const QString& name) {
    const int c = column(name);
    return c < 0 ? nullptr : m_fields[c].get();
}

// Query entry reports Insert whatever the real state is, even on a closed core. m_state is left
// alone and shows again once the query record is cancelled.
TNavDataState TSqlTableCore::State() const {
    if (m_queryRecord) return TNavDataState::Insert;
    return m_active ? m_state : TNavDataState::Inactive;
}

// Matches without regard to case and gives -1 for an unknown name, which callers must test before
// indexing.
int TSqlTableCore::column(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Returns a reference, so the fallback has to be a static empty vector. The edit buffer takes
// precedence over the stored row, which still holds the values from before the edit.
const QVector<QVariant>& TSqlTableCore::currentValues() const {
    static const QVector<QVariant> none;
    if (Editing()) return m_buffer;
    return m_cur >= 0 && m_cur < m_rows.size() ? m_rows[m_cur].values : none;
}

QVariant& TSqlTableCore::cell(int c) {
    return m_buffer[c];
}

QVariant TSqlTableCore::value(const QString& name) const {
    const int c = column(name);
    const QVector<QVariant>& v = currentValues();
    return c >= 0 && c < v.size() ? v[c] : QVariant();
}

void TSqlTableCore::setValue(const QString& name, const QVariant& v) {
    if (IDBField* f = FieldByName(name)) f->SetValue(v);
}

// Every change goes out as navChange, then as the narrower signals: Editing gives stateChanged,
// Data gives dataChanged, Active gives both and User neither. Update the members before calling
// this, since listeners read them at once.
void TSqlTableCore::changed(TNavChange change) {
    emit navChange(change);
    if (change == TNavChange::Editing || change == TNavChange::Active) emit stateChanged();
    if (change == TNavChange::Data || change == TNavChange::Active) emit dataChanged();
}

// --- the database ---

QSqlDatabase TSqlTableCore::database() {
    // Passing false stops Qt from opening the connection during the lookup, so a failed open is
    // detected below and reported with this class's message.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid()) throw EQelError(ConnectionLostMessage());
    if (!db.isOpen() && !db.open()) throw EQelError(ConnectionLostMessage());
    return db;
}

// Runs one statement with its values bound. A failure on a connection that no longer answers
// closes it (the next action opens a new one) and says so; any other failure gives the
// database's own message.
void TSqlTableCore::exec(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& v : values) query.addBindValue(v);
        ok = query.exec();
    }
    if (ok) return;
    // The error is copied before the connection is probed and the query replaced, since it is
    // still needed to choose the message.
    const QSqlError error = query.lastError();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!TSqlEngine(db).answers(db) || error.type() == QSqlError::ConnectionError) {
        // The caller's query is finished and detached before the close, so that no live result
        // still hangs on the connection being closed.
        query.finish();
        query = QSqlQuery();
        db.close();
        throw EQelError(ConnectionLostMessage());
    }
    throw EQelError(QStringLiteral("錯誤訊息：") + error.text());
}

// A connection that no longer answers is closed (the next action opens a new one) and said so.
void TSqlTableCore::throwIfLost(QSqlDatabase& db) {
    // Returning normally means the connection still answers, and the caller then reports the
    // database's own error.
    if (TSqlEngine(db).answers(db)) return;
    db.close();
    throw EQelError(ConnectionLostMessage());
}

// Columns are listed in m_columns order because readRow reads them by position. Placeholders come
// in a fixed order, first those of the condition lines and then the master links, and fetch binds
// its values the same way. An example is "SELECT a, b FROM t WHERE 1=1 AND a = ? ORDER BY b".
QString TSqlTableCore::selectSql() const {
    QStringList names;
    for (const TSqlColumn& c : m_columns) names << c.name;
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE 1=1");
    // Lines are joined with nothing between them, so each must bring its own leading space and its
    // AND; "WHERE 1=1" lets the first one start like the rest.
    for (const QString& line : m_whereLines) sql += line;
    for (const auto& link : m_masterLinks)
        sql += QStringLiteral(" AND ") + link.first + QStringLiteral(" = ?");
    if (!m_orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    return sql;
}

// Reduces each value to null, a 64-bit integer or a string, the same types SetText stores. Post
// compares values with originals, so a driver's own type could otherwise make an untouched field
// look changed.
QVector<QVariant> TSqlTableCore::readRow(const QSqlQuery& query) const {
    QVector<QVariant> v(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        QVariant x = query.value(i);
        if (!x.isNull() && m_columns[i].numeric)
            x = x.toLongLong();
        else if (!x.isNull())
            x = x.toString();
        v[i] = x;
    }
    return v;
}

// Fetches up to limit more records (all with 0) after those already fetched.
void TSqlTableCore::fetch(int limit) {
    QSqlDatabase db = database();
    QVariantList values = m_whereValues;
    if (m_master) {
        for (const auto& link : m_masterLinks) values << m_master->value(link.second);
    }
    // LIKE compares case-sensitively on both engines.
    const TServerStatus like = TSqlEngine(db).makeLikeCaseSensitive(db);
    if (!like) throw EQelError(QStringLiteral("錯誤訊息：") + like.nativeText);
    QString sql = selectSql();
    // One record more than the limit is requested to learn whether others follow. With a limit of
    // 20 and 40 rows held, this asks for LIMIT 21 OFFSET 40; a 21st record is not stored and only
    // clears m_allFetched.
    if (limit > 0) sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit + 1).arg(m_rows.size());
    QSqlQuery q(db);
    exec(q, sql, values);
    int n = 0;
    // Set only after exec succeeded, so a failed statement leaves the flag as it was.
    m_allFetched = true;
    while (q.next()) {
        if (limit > 0 && n == limit) {
            m_allFetched = false;
            break;
        }
        Row row;
        row.values = readRow(q);
        row.original = row.values;
        m_rows << row;
        ++n;
    }
}

void TSqlTableCore::Open() {
    postIfEditing();
    QList<Row> rows;
    // The old rows are set aside so that the fetch starts at offset 0, and they come back if it
    // throws. On success they are dropped along with any posted change not yet applied.
    rows.swap(m_rows);
    m_deleted.clear();
    m_state = TNavDataState::Browse;
    try {
        fetch(m_packet);
    } catch (...) {
        m_rows.swap(rows);
        throw;
    }
    m_active = true;
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    // Being on the first record sets only m_bof; m_eof is set at once only for an empty result.
    m_eof = m_rows.isEmpty();
    changed(TNavChange::Active);
}

// Posted changes that were not applied are discarded with the records, without a question or an
// error.
void TSqlTableCore::Close() {
    m_active = false;
    m_rows.clear();
    m_deleted.clear();
    m_cur = -1;
    m_state = TNavDataState::Inactive;
    changed(TNavChange::Active);
}

void TSqlTableCore::FetchNextPacket() {
    if (!m_active || m_allFetched) return;
    fetch(m_packet);
    if (m_allFetched && m_cur == m_rows.size() - 1) m_eof = false;
    changed(TNavChange::Data);
}

// A detail follows its master's record (another record, or a new key) unless it holds changes
// of its own.
void TSqlTableCore::masterMoved() {
    // While the master's query record is open, its dataChanged signals come from typed conditions
    // and not from a move to another record.
    if (!m_master || m_master->InQueryRecord()) return;
    if (HasPendingChanges() || Editing()) return;
    QVariantList key;
    if (m_master->Active() && m_master->m_cur >= 0)
        for (const auto& link : m_masterLinks) key << m_master->value(link.second);
    // An unchanged key means the master signalled something else, such as an edit to a column
    // outside the link, so no query is run.
    if (m_active && key == m_masterKey) return;
    m_masterKey = key;
    // No master record means no key, and the detail is shown as open but empty without asking the
    // database.
    if (key.isEmpty()) {
        m_rows.clear();
        m_cur = -1;
        m_active = true;
        m_state = TNavDataState::Browse;
        changed(TNavChange::Active);
        return;
    }
    Open();
}

// --- moving ---

void TSqlTableCore::setCurrent(int row) {
    // Stays silent when the index is the same. Callers that may have changed only m_bof or m_eof
    // therefore signal Data themselves.
    if (row == m_cur) return;
    m_cur = row;
    changed(TNavChange::Data);
}

void TSqlTableCore::postIfEditing() {
    if (Editing()) Post();
}

void TSqlTableCore::First() {
    postIfEditing();
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    changed(TNavChange::Data);
}

// m_bof is set by trying to go before the first record, not by arriving there: from index 1 the
// first call moves to 0 with m_bof false, and the second sets it.
void TSqlTableCore::Prior() {
    postIfEditing();
    if (m_cur <= 0) {
        m_bof = true;
        changed(TNavChange::Data);
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_cur - 1);
}

void TSqlTableCore::Next() {
    postIfEditing();
    // At the last held record another packet is fetched first, so m_eof is set only if that
    // brought nothing further.
    if (m_cur >= m_rows.size() - 1 && !m_allFetched) fetch(m_packet);
    if (m_cur >= m_rows.size() - 1) {
        m_eof = true;
        changed(TNavChange::Data);
        return;
    }
    m_bof = false;
    m_eof = false;
    setCurrent(m_cur + 1);
}

void TSqlTableCore::Last() {
    postIfEditing();
    if (!m_allFetched) fetch(0);
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(int(m_rows.size()) - 1);
    changed(TNavChange::Data);
}

// Fetches packets until the target is covered or the table is exhausted, then clamps. With 20 rows
// held, 23 in the table, index 15 and distance 10, the target 25 triggers a fetch and is clamped
// to 22, with m_eof set. Unlike Next, landing on the last record is enough to set it.
void TSqlTableCore::MoveBy(int distance) {
    if (m_rows.isEmpty() || distance == 0) return;
    postIfEditing();
    int to = m_cur + distance;
    while (to >= m_rows.size() && !m_allFetched) fetch(m_packet);
    to = qBound(0, to, int(m_rows.size()) - 1);
    m_bof = to == 0 && distance < 0;
    m_eof = to == m_rows.size() - 1 && distance > 0 && m_allFetched;
    setCurrent(to);
}

QString TSqlTableCore::TextAt(int record, const QString& field) const {
    const int c = column(field);
    if (c < 0 || record < 0 || record >= m_rows.size()) return QString();
    // The record being edited shows its unposted values, so a grid agrees with the field controls.
    if (record == m_cur && Editing()) return m_buffer.value(c).toString();
    return m_rows[record].values.value(c).toString();
}

// --- editing ---

bool TSqlTableCore::Edit() {
    if (!m_active || m_queryRecord) return false;
    // A repeated call must not refill the buffer, or the values typed so far would be lost.
    if (Editing()) return true;
    if (m_cur < 0) return false;
    // Editing works on a copy; the stored row does not change until Post, which lets Cancel simply
    // abandon the buffer.
    m_buffer = m_rows[m_cur].values;
    m_insertedByEdit = false;
    m_state = TNavDataState::Edit;
    changed(TNavChange::Editing);
    return true;
}

void TSqlTableCore::Insert() {
    if (!m_active) Open();
    postIfEditing();
    Row row;
    row.values.resize(m_columns.size());
    row.original = row.values;
    row.status = Inserted;
    if (m_master) {
        if (m_master->m_cur < 0 && !m_master->Editing())
            throw EQelError(QStringLiteral("請先選擇主檔資料"));
        // The link columns take the master's current values, so the new record belongs to it from
        // the start.
        for (const auto& link : m_masterLinks)
            row.values[column(link.first)] = m_master->value(link.second);
    }
    // The new record goes in front of the current one: at index 3 it becomes 3 and the old record
    // moves to 4. In an empty list it goes to 0.
    const int at = m_cur < 0 ? 0 : m_cur;
    m_rows.insert(at, row);
    m_cur = at;
    m_buffer = row.values;
    m_insertedByEdit = true;
    m_state = TNavDataState::Insert;
    changed(TNavChange::Editing);
    changed(TNavChange::Data);
}

void TSqlTableCore::forEachLink(const std::function<void(IDBCoreLink*)>& f) {
    // A control destroyed since it was added has become a null pointer here and is passed over by
    // the cast.
    for (const QPointer<QObject>& c : std::as_const(m_controls))
        if (auto* link = dynamic_cast<IDBCoreLink*>(c.data())) f(link);
}

void TSqlTableCore::Post() {
    if (!Editing()) return;
    // The checks run while the edit is still open and before the buffer is copied. If one throws,
    // the core stays in edit state with the typed values, and a value that a check writes through
    // a field is still posted.
    forEachLink([](IDBCoreLink* l) { l->OnValidate(); });
    Row& row = m_rows[m_cur];
    row.values = m_buffer;
    // An inserted row keeps its status because it still needs an INSERT. An edit that changed
    // nothing leaves the row Unchanged, so no UPDATE is sent for it.
    if (row.status == Unchanged && row.values != row.original) row.status = Modified;
    m_state = TNavDataState::Browse;
    changed(TNavChange::Editing);
    changed(TNavChange::Data);
}

void TSqlTableCore::Cancel() {
    if (!Editing()) return;
    // Only a record whose first edit is being cancelled is removed. One that was inserted, posted
    // and then edited again is in Edit state and keeps its posted values.
    const bool inserted =
        m_state == TNavDataState::Insert && m_rows[m_cur].status == Inserted && m_insertedByEdit;
    if (inserted) {
        m_rows.removeAt(m_cur);
        m_cur = qMin(m_cur, int(m_rows.size()) - 1);
    }
    m_state = TNavDataState::Browse;
    changed(TNavChange::Editing);
    changed(TNavChange::Data);
}

// Works on memory only; the DELETE statements wait for ApplyUpdates. The current index then falls
// on the following record, or on the new last one, or becomes -1 when none is left.
void TSqlTableCore::Delete() {
    postIfEditing();
    if (m_cur < 0) return;
    // A master's record goes with its details' records.
    for (const QPointer<TSqlTableCore>& d : std::as_const(m_details)) {
        if (!d) continue;
        // Each pass removes the detail's first record, and the recursive call takes that record's
        // own details along.
        while (d->RecordCount() > 0) {
            d->m_cur = 0;
            d->Delete();
        }
    }
    Row row = m_rows.takeAt(m_cur);
    // An inserted record was not yet in the database, so it just disappears; the others are kept
    // with the original values their DELETE will compare.
    if (row.status != Inserted) m_deleted << row;
    m_cur = qMin(m_cur, int(m_rows.size()) - 1);
    changed(TNavChange::Data);
}

bool TSqlTableCore::HasPendingChanges() const {
    if (!m_deleted.isEmpty()) return true;
    // An edit not yet posted counts as soon as the buffer differs from the row, which also keeps a
    // detail from reloading under the user.
    if (Editing() && m_cur >= 0 && m_buffer != m_rows[m_cur].values) return true;
    for (const Row& r : m_rows)
        if (r.status != Unchanged) return true;
    for (const QPointer<TSqlTableCore>& d : m_details)
        if (d && d->HasPendingChanges()) return true;
    return false;
}

QVariantList TSqlTableCore::ReadRecord() const {
    // The two calls give iterators of the same vector because currentValues returns a reference;
    // returning a copy there would break this range.
    return QVariantList(currentValues().begin(), currentValues().end());
}

// Values are matched by column position. Read-only columns are skipped, and columns beyond a
// shorter list keep what they had. The result stays in the buffer until Post.
void TSqlTableCore::WriteRecord(const QVariantList& values) {
    if (!Editing() && !Edit()) return;
    for (int i = 0; i < values.size() && i < m_buffer.size(); ++i)
        if (!m_columns[i].readOnly) m_buffer[i] = values[i];
    changed(TNavChange::Data);
}

// The record named by its key columns (and, for a checked change, by every original value, so
// that a record another user changed is not found).
QString TSqlTableCore::keyWhere(const Row& row, QVariantList& values, bool allColumns) const {
    QString where;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].key && !allColumns) continue;
        // The original values are compared, not the edited ones, because they are what the
        // database should still hold.
        const QVariant& v = row.original[i];
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        // In SQL "= NULL" matches no record, so a null needs IS NULL and binds nothing. A key id
        // of 7 with a null name gives " WHERE id = ? AND name IS NULL" and one value.
        if (v.isNull()) {
            where += m_columns[i].name + QStringLiteral(" IS NULL");
        } else {
            where += m_columns[i].name + QStringLiteral(" = ?");
            values << v;
        }
    }
    return where;
}

// Looks the record up by key alone, since its other values are expected to differ by now. If it no
// longer exists, the original stays unchanged and the next save is refused again.
void TSqlTableCore::refreshOriginal(Row& row) {
    QVariantList values;
    QStringList names;
    for (const TSqlColumn& c : m_columns) names << c.name;
    const QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + m_table + keyWhere(row, values, false);
    QSqlDatabase db = database();
    QSqlQuery q(db);
    exec(q, sql, values);
    if (q.next()) row.original = readRow(q);
}

void TSqlTableCore::sendDeletes(QSqlDatabase& db) {
    for (int i = 0; i < m_deleted.size(); ++i) {
        QVariantList values;
        QSqlQuery q(db);
        // keyWhere fills values while the arguments are built; exec takes the list by reference
        // and so sees it complete.
        exec(q, QStringLiteral("DELETE FROM ") + m_table + keyWhere(m_deleted[i], values, true),
             values);
        // Zero records means the record changed or vanished. Qt gives -1 when a driver cannot tell
        // the count, and that is not taken as a conflict. The thrown pointer refers into
        // m_deleted, so the list must not change before it is handled.
        if (q.numRowsAffected() == 0) throw TReconcile{this, &m_deleted[i]};
    }
}

// Row statuses are left untouched here; after a rollback the same rows are therefore sent again by
// the next save.
void TSqlTableCore::sendChanges(QSqlDatabase& db) {
    for (Row& r : m_rows) {
        if (r.status == Unchanged) continue;
        QSqlQuery q(db);
        QVariantList values;
        if (r.status == Inserted) {
            QStringList names, marks;
            // An INSERT names every column, read-only ones included, while the UPDATE below leaves
            // those out of its SET list.
            for (int c = 0; c < m_columns.size(); ++c) {
                names << m_columns[c].name;
                marks << QStringLiteral("?");
                values << r.values[c];
            }
            exec(q,
                 QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") +
                     names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                     marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                 values);
            continue;
        }
        QStringList sets;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].readOnly) continue;
            sets << m_columns[c].name + QStringLiteral(" = ?");
            values << r.values[c];
        }
        // The SET values are already in the list when keyWhere appends its own, which matches the
        // order of the placeholders.
        exec(q,
             QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") +
                 sets.join(QStringLiteral(", ")) + keyWhere(r, values, true),
             values);
        if (q.numRowsAffected() == 0) throw TReconcile{this, &r};
    }
}

// Must run only after a successful commit: it makes the current values the new originals and
// forgets the deletions, so nothing is left to resend.
void TSqlTableCore::markApplied() {
    m_deleted.clear();
    for (Row& r : m_rows) {
        r.original = r.values;
        r.status = Unchanged;
    }
}

// Deletions go detail first and insertions master first, so that the details' references to
// the master hold at every step.
void TSqlTableCore::ApplyUpdates() {
    postIfEditing();
    // Open edits are posted before the test for changes, and a failing check stops the save before
    // a transaction exists.
    for (const QPointer<TSqlTableCore>& d : std::as_const(m_details))
        if (d) d->postIfEditing();
    if (!HasPendingChanges()) return;
    QSqlDatabase db = database();
    try {
        if (!db.transaction()) {
            throwIfLost(db);
            throw EQelError(QStringLiteral("錯誤訊息：") + db.lastError().text());
        }
        for (const QPointer<TSqlTableCore>& d : std::as_const(m_details))
            if (d) d->sendDeletes(db);
        sendDeletes(db);
        sendChanges(db);
        for (const QPointer<TSqlTableCore>& d : std::as_const(m_details))
            if (d) d->sendChanges(db);
        if (!db.commit()) {
            throwIfLost(db);
            throw EQelError(QStringLiteral("錯誤訊息：") + db.lastError().text());
        }
    } catch (const TReconcile& refused) {
        // The rollback comes first, so the record is read again outside the failed transaction.
        // Only the refused row is refreshed; a second conflicting row shows up at the next save.
        db.rollback();
        // The record as it stands now becomes the original; the typed values stay.
        refused.core->refreshOriginal(*refused.row);
        ErrorMsg(ReconcileMessage());
        throw EQelError(QStringLiteral("資料異動失敗!!! (") + Name() + QLatin1Char(')'));
    } catch (...) {
        // A lost connection has already been closed by exec or throwIfLost, and then there is no
        // transaction to roll back.
        if (db.isOpen()) db.rollback();
        throw;
    }
    markApplied();
    for (const QPointer<TSqlTableCore>& d : std::as_const(m_details))
        if (d) d->markApplied();
    changed(TNavChange::Data);
}

// Resets each row to its original values, which after a refused save are the ones read again from
// the database.
void TSqlTableCore::CancelUpdates() {
    if (Editing()) Cancel();
    for (const QPointer<TSqlTableCore>& d : std::as_const(m_details))
        if (d) d->CancelUpdates();
    for (const Row& r : std::as_const(m_deleted)) {
        Row back = r;
        back.values = back.original;
        back.status = Unchanged;
        // Deleted records return at the end of the list, not at their former position.
        m_rows << back;
    }
    m_deleted.clear();
    // Walks backwards so that removing a row does not shift those still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        Row& r = m_rows[i];
        if (r.status == Inserted) {
            m_rows.removeAt(i);
            continue;
        }
        r.values = r.original;
        r.status = Unchanged;
    }
    // The index is kept, not the record, so another record may be current afterwards; it is only
    // brought back into range.
    if (m_cur >= m_rows.size()) m_cur = int(m_rows.size()) - 1;
    if (m_cur < 0 && !m_rows.isEmpty()) m_cur = 0;
    changed(TNavChange::Data);
}

// --- the query ---

void TSqlTableCore::StartQueryRecord() {
    postIfEditing();
    // Each query starts with all columns null; the conditions of the previous one are not carried
    // over.
    m_query = QVector<QVariant>(m_columns.size());
    m_queryRecord = true;
    changed(TNavChange::Editing);
    changed(TNavChange::Data);
}

// Only the flag is cleared. The typed values stay in m_query, where ApplyQueryConditions can still
// read them.
void TSqlTableCore::CancelQueryRecord() {
    if (!m_queryRecord) return;
    m_queryRecord = false;
    changed(TNavChange::Editing);
    changed(TNavChange::Data);
}

void TSqlTableCore::BeginQuery() {
    forEachLink([](IDBCoreLink* l) { l->OnQueryStyle(); });
}

void TSqlTableCore::EndQuery() {
    forEachLink([](IDBCoreLink* l) { l->OnRestyle(); });
}

void TSqlTableCore::ApplyQueryConditions(const QStringList& extraLines) {
    QStringList lines;
    QVariantList values;
    const bool was = m_queryRecord;
    // The flag makes the fields give their query values while the controls build conditions, even
    // if query entry has already ended; it is then put back as it was.
    m_queryRecord = true;
    forEachLink([&](IDBCoreLink* l) { l->AddQueryCondition(lines, values); });
    m_queryRecord = was;
    // Extra lines bring no values, so they must not contain placeholders, and each needs its own
    // AND.
    for (const QString& extra : extraLines)
        if (!extra.isEmpty()) lines << QLatin1Char(' ') + extra;
    m_whereLines = lines;
    m_whereValues = values;
}

QStringList TSqlTableCore::SQLLines() const {
    // The text still contains its placeholders. SQLValues gives the values for the condition lines
    // only, not those for the master links.
    return QStringList{selectSql()};
}

void TSqlTableCore::SendRemain(int kind) {
    forEachLink([kind](IDBCoreLink* l) { l->OnRemain(kind); });
}

// --- the navigator's target ---

TSqlCoreTarget::TSqlCoreTarget(TSqlTableCore* core) : m_core(core) {
    // The lambda has no receiver object, so Qt cannot end the connection when the target goes. The
    // handle is kept for the destructor, without which a later signal would call into a destroyed
    // target.
    m_connection =
        QObject::connect(core, &TSqlTableCore::navChange, [this](TNavChange c) { notify(c); });
}

TSqlCoreTarget::~TSqlCoreTarget() {
    QObject::disconnect(m_connection);
}

void TSqlCoreTarget::TransactSave() {
    m_core->ApplyUpdates();
}

void TSqlCoreTarget::TransactDelete() {
    m_core->Delete();
    try {
        m_core->ApplyUpdates();
    } catch (...) {
        // A refused deletion is undone in memory so that the record reappears. Other posted
        // changes of the core and its details are dropped with it.
        m_core->CancelUpdates();
        throw;
    }
}

void TSqlCoreTarget::TransactCancel() {
    m_core->CancelUpdates();
}
