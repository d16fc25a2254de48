/*
 * Binds values to a statement the SQLite driver has prepared, steps it on the engine itself and
 * passes each row on or drops it. read, run and runReturning share one path: bindAll fills the
 * placeholders, then stepAll steps to the end, and they differ in what they do at a row. canBind
 * tells beforehand whether bindAll has a case for each value's kind. Text and bytes are bound
 * without a copy, so the caller's values must stay alive and unchanged until the call returns. By
 * then the statement is reset and its bindings are cleared, after a failure too.
 */
#include "platform/data/LiteRows.h"

#include "platform/data/PacketSink.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <QVarLengthArray>

#include <sqlite3.h>

namespace literows {

namespace {

// The driver's own notion of a null value to bind: an empty variant, or a null text or bytes.
bool nullValue(const QVariant& v) {
    if (v.isNull()) return true;
    // In Qt 6 a variant holding a null QString or QByteArray is not null itself, so the content is
    // asked. An empty text that is not null stays a text and is bound as one.
    switch (v.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(v.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray*>(v.constData())->isNull();
        default:
            return false;
    }
}

// An error as the driver words and codes it.
QSqlError errorOf(sqlite3_stmt* stmt, const char* what, QSqlError::ErrorType type, int code) {
    // Callers come here before rest(): the engine's message describes its latest call on the
    // connection, so a call in between could replace it.
    sqlite3* db = sqlite3_db_handle(stmt);
    const QString detail =
        db ? QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(db))) : QString();
    return QSqlError(QCoreApplication::translate("QSQLiteResult", what), detail, type,
                     QString::number(code));
}

// Leaves the statement as the driver leaves it between runs, holding no read lock and no
// pointer into the values bound.
void rest(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

}  // namespace

bool canBind(const QVariantList& values) {
    QVarLengthArray<const QVariant*, 64> refs;
    for (const QVariant& v : values) refs.append(&v);
    return canBind(std::span<const QVariant* const>(refs.data(), size_t(refs.size())));
}

bool canBind(std::span<const QVariant* const> values) {
    for (const QVariant* p : values) {
        const QVariant& v = *p;
        // A null passes whatever its type, as bindAll also tests for null before it looks at the
        // type.
        if (nullValue(v)) continue;
        // Keep this list equal to the cases in bindAll: a kind accepted here but absent there
        // fails with SQLITE_MISMATCH.
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Double:
            case QMetaType::QString:
            case QMetaType::QByteArray:
                break;
            default:
                return false;
        }
    }
    return true;
}

sqlite3_stmt* statementOf(const QSqlQuery& query) {
    const QSqlDriver* driver = query.driver();
    const QSqlResult* result = query.result();
    if (!driver || !driver->isOpen() || !result) return nullptr;
    const QVariant h = result->handle();
    // Other drivers hand out handles of other types, so the type name is compared before the cast.
    // constData() points to the stored pointer, hence the extra level of indirection.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0) return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

QVariant valueAt(sqlite3_stmt* stmt, int column) {
    // The type is asked before the value is read, since reading text as UTF-16 may convert the
    // column and leave its type undefined.
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, column);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        default:
            // The size comes in bytes and QString wants UTF-16 units: 6 bytes / 2 = 3 units. The
            // text is copied, as the engine's buffer lasts only until the next step or reset.
            return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, column)),
                           sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar)));
    }
}

namespace {

// Binds the values to the statement's "?" placeholders in order, as the driver binds them; false
// with *error (the statement reset) when one cannot be bound.
bool bindAll(sqlite3_stmt* stmt, std::span<const QVariant* const> values, QSqlError* error) {
    // Every place is bound below: the bindings of a run before were cleared after it.
    sqlite3_reset(stmt);
    // SQLite runs an unbound placeholder as NULL, so too few values would otherwise go unnoticed.
    if (sqlite3_bind_parameter_count(stmt) != int(values.size())) {
        *error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"),
                           QString(), QSqlError::StatementError);
        return false;
    }
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& v = *values[size_t(i)];
        int rc = SQLITE_OK;
        if (nullValue(v)) {
            // SQLite counts placeholders from 1, so values[0] goes to place 1.
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
                case QMetaType::QByteArray: {
                    const auto* b = static_cast<const QByteArray*>(v.constData());
                    // SQLITE_STATIC makes the engine keep this pointer rather than a copy; rest()
                    // drops it after the run. An empty array that is not null still has a non-null
                    // pointer, so it is bound as an empty blob and not as NULL.
                    rc = sqlite3_bind_blob(stmt, i + 1, b->constData(), int(b->size()),
                                           SQLITE_STATIC);
                    break;
                }
                case QMetaType::Bool:
                case QMetaType::Int:
                    rc = sqlite3_bind_int(stmt, i + 1, v.toInt());
                    break;
                case QMetaType::UInt:
                // An unsigned value may exceed the 32-bit signed range, as 4000000000 does, so it
                // is bound as 64 bits.
                case QMetaType::LongLong:
                    rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                    break;
                case QMetaType::Double:
                    rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                    break;
                case QMetaType::QString: {
                    const auto* s = static_cast<const QString*>(v.constData());
                    // The length is in bytes: a text of 2 UTF-16 units passes 4.
                    rc = sqlite3_bind_text16(stmt, i + 1, s->utf16(),
                                             int(s->size() * qsizetype(sizeof(QChar))),
                                             SQLITE_STATIC);
                    break;
                }
                default:  // not one of canBind's kinds
                    rc = SQLITE_MISMATCH;
                    break;
            }
        }
        if (rc != SQLITE_OK) {
            *error = errorOf(stmt, "Unable to bind parameters", QSqlError::StatementError, rc);
            // Places before the failing one may already point into the caller's values, so they
            // are cleared too.
            rest(stmt);
            return false;
        }
    }
    return true;
}

// Steps a bound statement to its end, onRow() at each row, and leaves it reset; false with
// *error when a step fails.
template <typename OnRow>
bool stepAll(sqlite3_stmt* stmt, OnRow onRow, QSqlError* error) {
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The row must be used here, because the next step invalidates its column values.
            onRow();
            continue;
        }
        if (rc == SQLITE_DONE) break;
        *error = errorOf(stmt, "Unable to fetch row", QSqlError::ConnectionError, rc);
        rest(stmt);
        return false;
    }
    rest(stmt);
    return true;
}

// The values by reference, for the functions that take a list.
struct Refs {
    // Holds pointers only, so the list must outlive this object. The temporaries made in the calls
    // below last until the call returns.
    explicit Refs(const QVariantList& values) {
        for (const QVariant& v : values) refs.append(&v);
    }
    operator std::span<const QVariant* const>() const {  // NOLINT: a view of the list
        return {refs.data(), size_t(refs.size())};
    }
    QVarLengthArray<const QVariant*, 64> refs;
};

}  // namespace

bool run(sqlite3_stmt* stmt, const QVariantList& values, QSqlError* error) {
    return run(stmt, Refs(values), error);
}

bool runReturning(sqlite3_stmt* stmt, const QVariantList& values, QVector<QVariant>* row,
                  QSqlError* error) {
    return runReturning(stmt, Refs(values), row, error);
}

bool run(sqlite3_stmt* stmt, std::span<const QVariant* const> values, QSqlError* error) {
    // A failed bind skips the stepping. Rows, if the statement gives some, are stepped over and
    // dropped.
    return bindAll(stmt, values, error) && stepAll(stmt, [] {}, error);
}

bool runReturning(sqlite3_stmt* stmt, std::span<const QVariant* const> values,
                  QVector<QVariant>* row, QSqlError* error) {
    // Cleared before binding, so a failed bind leaves no values of an earlier call.
    row->clear();
    return bindAll(stmt, values, error) && stepAll(stmt, [&] {
               // Only the first row is kept, but stepping goes on so that the statement still runs
               // to its end.
               if (!row->isEmpty()) return;
               const int columns = sqlite3_column_count(stmt);
               row->reserve(columns);
               for (int c = 0; c < columns; ++c) row->append(valueAt(stmt, c));
           }, error);
}

bool read(sqlite3_stmt* stmt, const QVariantList& values, int columns,
          const QList<int>& keyColumns, int keyAtRow, TPacketSink& sink, Result& result,
          QSqlError* error) {
    result = Result();
    return bindAll(stmt, Refs(values), error) && stepAll(stmt, [&] {
               sink.addLiteRow(stmt, columns);
               // The count is raised first, so rows number from 1: with keyAtRow 3 the key is
               // taken when rows becomes 3. With 0, or fewer rows than keyAtRow, lastKey stays
               // empty.
               if (++result.rows == keyAtRow)
                   for (int c : keyColumns) result.lastKey << valueAt(stmt, c);
           }, error);
}

}  // namespace literows
