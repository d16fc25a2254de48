#include "platform/data/TProvider.h"

#include "platform/data/DataMessages.h"
#include "platform/data/LiteRows.h"
#include "platform/data/PgPipeline.h"
#include "platform/data/SqlEngine.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <optional>

namespace {

constexpr int kSqlHandOver1 = 4096;
constexpr int kSqlHandOver2 = 4097;
// Rows of one multi-row INSERT, and changes of one savepoint group on PostgreSQL.
constexpr int kBatchRows = 100;
constexpr int kGroupChanges = 50;
// New rows of one pipeline: its results wait on the server while libpq still sends, so the
// round trip stays small enough for the sockets' buffers (larger applies go statement by
// statement).
constexpr int kPipelineRows = 1000;

bool holdsNul(const QVariant& v) {
    return v.typeId() == QMetaType::QString && v.toString().contains(QChar(0));
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

// Whether a column's values reach the client less exactly than the engine keeps them, so that
// only the engine's own text of the value finds the row again: times on PostgreSQL (the client
// holds milliseconds, the engine microseconds, and a time without zone read back through a
// zone). A real number comes back exactly as a double (bound back as the same double); a NUMERIC
// beyond a double's digits comes with its text.
bool needsText(const TSqlEngine& engine, QMetaType type) {
    if (!engine.isPostgres()) return false;
    switch (type.id()) {
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            return true;
        default:
            return false;
    }
}

using Column = TProviderColumn;

// One apply: the connection, its statements by text, and the errors so far.
class Apply {
public:
    Apply(QSqlDatabase db, const TSqlEngine& engine, QList<TProviderError>& errors,
          QHash<QString, QSqlQuery>& statements)
        : db_(std::move(db)), engine_(engine), errors_(errors), statements_(statements) {}

    bool exec(const QString& sql) {
        // SQLite prepares without a round trip: its savepoint statements are kept too.
        if (engine_.isSqlite()) {
            QSqlError error;
            QSqlQuery* q = statement(sql, error);
            if (!q) return false;
            const bool ok = q->exec();
            q->finish();
            return ok;
        }
        QSqlQuery q(db_);
        return q.exec(sql);
    }

    // The prepared statement of that text (prepared once for the connection), or null with the
    // error.
    QSqlQuery* statement(const QString& sql, QSqlError& error) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) {
            if (engine_.statementValid(it.value())) return &it.value();
            statements_.erase(it);
        }
        QSqlQuery q(db_);
        if (!q.prepare(sql)) {
            error = q.lastError();
            sawFailure_ = true;
            return nullptr;
        }
        return &statements_.insert(sql, q).value();
    }

    // Group and row savepoints: only in the careful pass, where a failure is expected.
    void savepoint(const char* name) {
        if (careful_ && engine_.failureSpoilsTransaction())
            exec(QStringLiteral("SAVEPOINT ") + QLatin1String(name));
    }
    void release(const char* name) {
        if (careful_ && engine_.failureSpoilsTransaction())
            exec(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name));
    }
    void rollbackTo(const char* name) {
        if (careful_ && engine_.failureSpoilsTransaction()) {
            exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QLatin1String(name));
            exec(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name));
        }
    }

    QSqlDatabase db_;
    const TSqlEngine& engine_;
    QList<TProviderError>& errors_;
    QHash<QString, QSqlQuery>& statements_;
    // Where a failed statement spoils the transaction, the apply first runs without group and
    // row savepoints; only when a statement fails, it goes back to its start and runs again
    // carefully, each group and then each row of a failed group inside a savepoint.
    bool careful_ = true;
    bool failed_ = false;      // a statement failed in the fast pass
    bool sawFailure_ = false;  // any statement failed
    // A statement waited its lock wait out (another connection holds the rows or the file):
    // the apply ends at once, nothing of it kept, rather than wait again for every other row.
    std::optional<QSqlError> busy_;
    int busyTag_ = -1;
    void failedWith(const QSqlError& e, int tag) {
        sawFailure_ = true;
        if (!busy_ && engine_.classify(e) == TSqlErrorKind::Busy) {
            busy_ = e;
            busyTag_ = tag;
        }
    }
};

TProviderError makeError(const TProviderChange& c, int code, const QString& message,
                         const QString& nativeCode = {}, const QString& nativeText = {}) {
    return TProviderError{c.tag, c.kind, code, message, nativeCode, nativeText};
}

// The update error code for a refusal of the engine; each kind has a code of its own.
int updateCode(TSqlErrorKind kind) {
    switch (kind) {
        case TSqlErrorKind::ForeignKey: return updcode::ForeignKey;
        case TSqlErrorKind::NotNull: return updcode::NotNull;
        case TSqlErrorKind::Check: return updcode::Check;
        case TSqlErrorKind::Busy: return updcode::Busy;
        case TSqlErrorKind::ConnectionLost: return updcode::ConnectionLost;
        default: return updcode::Other;
    }
}

TProviderError engineError(const TSqlEngine& engine, const TProviderChange& c, const QSqlError& e) {
    const TSqlErrorKind kind = engine.classify(e);
    int code = updateCode(kind);
    QString message;
    // A duplicate key says whether the new row or the changed row clashed.
    if (kind == TSqlErrorKind::DuplicateKey && c.kind == ukInsert) {
        code = updcode::DuplicateInsert;
        message = datamsg::duplicateKeyInsert();
    } else if (kind == TSqlErrorKind::DuplicateKey && c.kind == ukModify) {
        code = updcode::DuplicateUpdate;
        message = datamsg::duplicateKeyUpdate();
    }
    const TServerStatus st = engine.failure(e, datamsg::statementFailed());
    if (message.isEmpty()) message = st.message;
    return makeError(c, code, message, st.nativeCode, st.nativeText);
}

}  // namespace

TProvider::TProvider(IAppServer& server, const TSqlEngine& engine, QString providerName,
                     QString tableName, QStringList keyFields)
    : server_(server),
      engine_(engine),
      providerName_(std::move(providerName)),
      tableName_(std::move(tableName)),
      keyFields_(std::move(keyFields)) {
    keyFields_.removeAll(QString());
}

TServerStatus TProvider::DataRequest(const QVariant& request) {
    const QVariantList items = request.toList();
    if (items.size() != 3 || items[0].toInt() != kSqlHandOver1 ||
        items[1].toInt() != kSqlHandOver2 || items[2].typeId() != QMetaType::QString)
        return TServerStatus::failure(datamsg::badProviderRequest());
    commandText_ = items[2].toString();
    return TServerStatus::success();
}

QSqlRecord TProvider::describeTable(const QSqlDatabase& db, QString* storedName) const {
    const quint64 connection = TSqlEngine::connectionId(db);
    if (connection && connection == described_.connection) {
        *storedName = described_.storedName;
        return described_.record;
    }
    *storedName = tableName_;
    QSqlRecord table = db.record(tableName_);
    if (table.isEmpty()) {
        const QString folded = engine_.foldUnquoted(tableName_);
        if (folded == tableName_) return table;
        table = db.record(folded);
        if (table.isEmpty()) return table;
        *storedName = folded;
    }
    described_ = {connection, *storedName, table, {}, {}};
    return table;
}

void TProvider::forgetConnection() const {
    described_ = {};
    statements_.clear();
    pipelineNames_.clear();
    statementsConnection_ = 0;
}

QString TProvider::CommandText() const {
    if (!commandText_.trimmed().isEmpty()) return commandText_;
    return QStringLiteral("SELECT * FROM ") + TSqlEngine::quoteIdentifier(tableName_);
}

std::unique_ptr<TProviderCursor> TProvider::Open(const TParams& params, int packetRecords,
                                                 TPacketSink& sink, TServerStatus& status) {
    const QSqlDatabase db = server_.database();
    if (!db.isOpen()) {
        status = TServerStatus::failure(datamsg::notConnected());
        return nullptr;
    }
    QString command = CommandText();
    if (commandText_.trimmed().isEmpty()) {
        QString stored;
        if (!describeTable(db, &stored).isEmpty())
            command = QStringLiteral("SELECT * FROM ") + TSqlEngine::quoteIdentifier(stored);
    }
    // A provider opens the same SQL again and again (a detail list at every step).
    if (command != parsedCommand_) {
        parsed_ = TParams::Parse(command);
        parsedCommand_ = command;
    }
    const TParsedSql& parsed = parsed_;
    const QVariantList values = params.BindValues(parsed);
    for (int i = 0; i < values.size(); ++i)
        if (holdsNul(values[i])) {
            status = TServerStatus::failure(datamsg::nulCharacter(parsed.placeholderNames[i]));
            return nullptr;
        }
    auto cursor =
        std::make_unique<TProviderCursor>(db, engine_, parsed.sql, values, keyFields_, selects_);
    status = cursor->open(packetRecords, sink);
    if (!status) return nullptr;
    return cursor;
}

int TProvider::ApplyUpdates(const QStringList& fieldNames, const QList<TProviderChange>& changes,
                            int maxErrors, QList<TProviderError>& errors,
                            QHash<int, QVector<QVariant>>* generated) {
    errors.clear();
    if (generated) generated->clear();
    if (changes.isEmpty()) return 0;
    const auto failAll = [&](int code, const QString& message, const QString& nativeCode = {},
                             const QString& nativeText = {}) {
        if (generated) generated->clear();  // nothing of the apply is kept
        for (const TProviderChange& c : changes)
            errors << makeError(c, code, message, nativeCode, nativeText);
        return static_cast<int>(errors.size());
    };
    if (IsReadOnly()) return failAll(updcode::ReadOnly, datamsg::providerReadOnly(providerName_));

    QSqlDatabase db = server_.database();
    if (!db.isOpen()) return failAll(updcode::ConnectionLost, datamsg::notConnected());
    // A spoiled transaction refuses every statement, the table's description too: say why.
    const TTransactionState state = engine_.transactionState(db);
    if (state == TTransactionState::Failed)
        return failAll(updcode::Other, datamsg::failedTransaction());
    if (state == TTransactionState::Unknown)  // the engine no longer answers on this connection
        return failAll(updcode::ConnectionLost, datamsg::connectionLost());
    QString storedName;
    const QSqlRecord table = describeTable(db, &storedName);
    if (table.isEmpty()) {
        // No description: the table is missing, or the engine does not answer any more.
        if (!db.isOpen()) return failAll(updcode::ConnectionLost, datamsg::connectionLost());
        QSqlQuery alive(db);
        if (!alive.exec(QStringLiteral("SELECT 1"))) {
            const bool lost = engine_.classify(alive.lastError()) == TSqlErrorKind::ConnectionLost;
            const TServerStatus st = engine_.failure(alive.lastError(), datamsg::statementFailed());
            return failAll(lost ? updcode::ConnectionLost : updcode::Other, st.message,
                           st.nativeCode, st.nativeText);
        }
        return failAll(updcode::BadChange, datamsg::badChange(tableName_));
    }

    // The change's values that belong to the table's columns; the others (calculated, joined)
    // stay on the client.
    // Found once for the field names of the data set that applies (kept with the description).
    if (described_.fieldNames != fieldNames || described_.fieldNames.isEmpty()) {
        described_.columns.clear();
        for (int i = 0; i < fieldNames.size(); ++i) {
            const int t = table.indexOf(fieldNames[i]);
            if (t < 0) continue;
            described_.columns << Column{i, TSqlEngine::quoteIdentifier(table.fieldName(t)),
                                         needsText(engine_, table.field(t).metaType())};
        }
        described_.fieldNames = fieldNames;
    }
    const QList<Column> columns = described_.columns;
    QList<Column> keys;
    for (const QString& k : keyFields_) {
        bool found = false;
        for (const Column& c : columns)
            if (fieldNames[c.value].compare(k, Qt::CaseInsensitive) == 0) {
                keys << c;
                keys.last().byTextOnly = false;
                found = true;
            }
        if (!found) return failAll(updcode::BadChange, datamsg::badChange(k));
    }
    const QString table_ = TSqlEngine::quoteIdentifier(storedName);

    // Changes that cannot go to the engine at all are refused before anything is sent.
    QList<const TProviderChange*> deletes, modifies, inserts;
    for (const TProviderChange& c : changes) {
        const bool needsOriginal = c.kind != ukInsert;
        if (c.current.size() != fieldNames.size() ||
            (needsOriginal && c.original.size() != fieldNames.size())) {
            errors << makeError(c, updcode::BadChange, datamsg::badChange(providerName_));
            continue;
        }
        QString nulField;
        if (c.kind != ukDelete)
            for (const Column& col : std::as_const(columns))
                if (holdsNul(c.current[col.value])) nulField = fieldNames[col.value];
        if (!nulField.isEmpty()) {
            errors << makeError(c, updcode::NulCharacter, datamsg::nulCharacter(nulField));
            continue;
        }
        (c.kind == ukDelete ? deletes : c.kind == ukModify ? modifies : inserts) << &c;
    }

    // The statements are kept for the connection (on PostgreSQL a prepare is a round trip).
    if (statementsConnection_ != TSqlEngine::connectionId(db)) {
        statements_.clear();
        pipelineNames_.clear();
        statementsConnection_ = TSqlEngine::connectionId(db);
    }
    Apply apply(db, engine_, errors, statements_);
    apply.careful_ = !engine_.failureSpoilsTransaction();
    const QList<TProviderError> refusedBefore = errors;
    int refused = static_cast<int>(errors.size());
    const auto tooMany = [&] { return maxErrors >= 0 && refused > maxErrors; };
    // The loops below end at too many errors and at a lock wait run out alike.
    const auto stopped = [&] { return tooMany() || apply.busy_.has_value(); };

    // New rows only, on PostgreSQL, with values the pipeline binds and no generated key to give
    // back: the fast pass sends the apply's savepoint, its batches and the savepoint's release
    // in one round trip.
    bool pipelined = engine_.isPostgres() && errors.isEmpty() && deletes.isEmpty() &&
                     modifies.isEmpty() && !inserts.isEmpty() && inserts.size() <= kPipelineRows;
    for (const TProviderChange* c : std::as_const(inserts)) {
        for (const Column& k : std::as_const(keys))
            if (generated && c->current[k.value].isNull()) pipelined = false;
        for (const Column& col : std::as_const(columns))
            if (!pgpipeline::canBind(c->current[col.value])) pipelined = false;
        if (!pipelined) break;
    }
    bool releasedInPipeline = false;

    const bool ownTransaction = engine_.transactionState(db) == TTransactionState::Idle;
    if (ownTransaction) {
        QSqlError error;
        if (!engine_.beginTransaction(db, &error)) {
            // SQLite takes its write lock here: a database another connection holds is busy.
            const TServerStatus st = engine_.failure(error, datamsg::statementFailed());
            const TSqlErrorKind kind = engine_.classify(error);
            errors.clear();
            if (kind == TSqlErrorKind::ConnectionLost || engine_.connectionBroken(db))
                return failAll(updcode::ConnectionLost, datamsg::connectionLost(), st.nativeCode,
                               st.nativeText);
            if (kind == TSqlErrorKind::Busy) {
                // Said once, by the first change; none of the others was tried.
                errors.clear();
                for (const TProviderChange& c : changes)
                    errors << (&c == &changes.first()
                                   ? makeError(c, updcode::Busy, st.message, st.nativeCode,
                                               st.nativeText)
                                   : makeError(c, updcode::NotApplied, datamsg::notApplied()));
                return static_cast<int>(errors.size());
            }
            return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
        }
    } else if (!pipelined) {
        // Inside the caller's transaction: a savepoint lets a refused apply undo only itself.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SAVEPOINT rpt_apply"))) {
            const TServerStatus st = engine_.failure(q.lastError(), datamsg::statementFailed());
            errors.clear();
            return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
        }
    }

    // Where clause that finds a fetched row: the key and the other original values, null-safe.
    // The key with "=" (a key is never null, and so the engine can use its index; PostgreSQL
    // uses none for IS NOT DISTINCT FROM), then the other original values null-safely.
    const auto isKey = [&](const Column& c) {
        for (const Column& k : std::as_const(keys))
            if (k.value == c.value) return true;
        return false;
    };
    // Each other column compares with the engine's text of its original value when the change
    // carries one (bound as text, the engine reads it as the column's type: a NUMERIC to its
    // last digit, a time to the microsecond), else with the original value itself.
    const auto exactOf = [](const TProviderChange& c, const Column& col) {
        return col.value < c.exact.size() ? c.exact[col.value] : QVariant();
    };
    const auto compared = [&](const TProviderChange& c, const Column& col) {
        return !isKey(col) && (!col.byTextOnly || exactOf(c, col).isValid());
    };
    const auto whereOf = [&](QString& sql, const TProviderChange& c) {
        QStringList terms;
        for (const Column& k : std::as_const(keys)) terms << k.quoted + QStringLiteral(" = ?");
        for (const Column& col : std::as_const(columns))
            if (compared(c, col)) terms << engine_.nullSafeEquals(col.quoted);
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    };
    const auto bindWhere = [&](QSqlQuery& q, int& pos, const TProviderChange& c) {
        for (const Column& k : std::as_const(keys)) q.bindValue(pos++, c.original[k.value]);
        for (const Column& col : std::as_const(columns))
            if (compared(c, col)) {
                const QVariant text = exactOf(c, col);
                q.bindValue(pos++, text.isValid() ? text : c.original[col.value]);
            }
    };

    // One update or delete: true when the statement ran (an error is recorded for a row that
    // another user changed); false when the engine refused it (error in `failure`).
    const auto runOne = [&](const TProviderChange& c, QSqlError& failure,
                            std::optional<TProviderError>& refusal) -> bool {
        refusal.reset();
        QString sql;
        QList<const Column*> set;
        if (c.kind == ukDelete) {
            sql = QStringLiteral("DELETE FROM ") + table_;
        } else {
            for (const Column& col : std::as_const(columns))
                if (!sameValue(c.current[col.value], c.original[col.value])) set << &col;
            if (set.isEmpty()) return true;
            QStringList assigns;
            for (const Column* col : std::as_const(set))
                assigns << col->quoted + QStringLiteral(" = ?");
            sql = QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") +
                  assigns.join(QStringLiteral(", "));
        }
        whereOf(sql, c);
        QSqlQuery* q = apply.statement(sql, failure);
        if (!q) return false;
        int pos = 0;
        for (const Column* col : std::as_const(set)) q->bindValue(pos++, c.current[col->value]);
        bindWhere(*q, pos, c);
        if (!q->exec()) {
            failure = q->lastError();
            apply.failedWith(failure, c.tag);
            return false;
        }
        const int affected = q->numRowsAffected();
        q->finish();
        if (affected != 1)
            refusal = makeError(c, updcode::ChangedByOther, datamsg::changedByOtherUser());
        return true;
    };

    // Updates and deletes: a group at a time inside a savepoint where a failure spoils the
    // transaction; only when a statement of the group fails, the group again row by row.
    const auto runChanges = [&](const QList<const TProviderChange*>& list) {
        if (!apply.careful_) {
            for (const TProviderChange* c : list) {
                if (stopped()) return;
                QSqlError failure;
                std::optional<TProviderError> refusal;
                if (!runOne(*c, failure, refusal)) {
                    apply.failed_ = true;
                    return;
                }
                if (refusal) {
                    errors << *refusal;
                    ++refused;
                }
            }
            return;
        }
        for (int start = 0; start < list.size() && !stopped(); start += kGroupChanges) {
            const int end = std::min<int>(start + kGroupChanges, list.size());
            QList<TProviderError> found;
            bool groupFailed = false;
            if (engine_.failureSpoilsTransaction()) {
                apply.savepoint("rpt_group");
                for (int i = start; i < end && !groupFailed; ++i) {
                    QSqlError failure;
                    std::optional<TProviderError> refusal;
                    if (!runOne(*list[i], failure, refusal))
                        groupFailed = true;
                    else if (refusal)
                        found << *refusal;
                }
                if (groupFailed) {
                    apply.rollbackTo("rpt_group");
                    found.clear();
                } else {
                    apply.release("rpt_group");
                }
            } else {
                groupFailed = true;  // SQLite: row by row from the start, a failure spoils nothing
            }
            if (groupFailed) {
                for (int i = start; i < end && !stopped(); ++i) {
                    QSqlError failure;
                    std::optional<TProviderError> refusal;
                    apply.savepoint("rpt_row");
                    if (!runOne(*list[i], failure, refusal)) {
                        apply.rollbackTo("rpt_row");
                        errors << engineError(engine_, *list[i], failure);
                        ++refused;
                    } else {
                        apply.release("rpt_row");
                        if (refusal) {
                            errors << *refusal;
                            ++refused;
                        }
                    }
                }
            } else {
                errors << found;
                refused += static_cast<int>(found.size());
            }
        }
    };

    // New rows: consecutive rows that set the same columns go in one multi-row INSERT (columns
    // left null keep the table's defaults); a failed batch again row by row.
    // A new row without its key (an identity or serial column) goes alone, and the row as the
    // engine stored it comes back, so that the client can find it again.
    const auto lacksKey = [&](const TProviderChange& c) {
        for (const Column& k : std::as_const(keys))
            if (c.current[k.value].isNull()) return true;
        return false;
    };
    // What a returning insert reads back: every column but the bytes the row sent, which the
    // engines store as given (a file's bytes are not read back, only to be copied again).
    const auto readBack = [&](const TProviderChange& c) {
        QList<const Column*> back;
        for (const Column& col : std::as_const(columns))
            if (c.current[col.value].typeId() != QMetaType::QByteArray) back << &col;
        return back;
    };
    const auto insertSql = [&](int count, const QList<const Column*>& cols,
                               const QList<const Column*>& returning) {
        QStringList names, marks;
        for (const Column* c : cols) {
            names << c->quoted;
            marks << QStringLiteral("?");
        }
        const QString tuple = u'(' + marks.join(u", ") + u')';
        QString sql = QStringLiteral("INSERT INTO ") + table_;
        if (cols.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            sql += QStringLiteral(" (") + names.join(u", ") + QStringLiteral(") VALUES ");
            QStringList tuples;
            for (int i = 0; i < count; ++i) tuples << tuple;
            sql += tuples.join(u", ");
        }
        if (!returning.isEmpty()) {
            QStringList back;
            for (const Column* c : returning) back << c->quoted;
            sql += QStringLiteral(" RETURNING ") + back.join(u", ");
        }
        return sql;
    };
    const auto insertRows = [&](const QList<const TProviderChange*>& rows, int first, int count,
                                const QList<const Column*>& cols, QSqlError& failure) -> bool {
        const bool returning = count == 1 && generated && lacksKey(*rows[first]);
        if (cols.isEmpty() && count != 1) return false;
        const QList<const Column*> back =
            returning ? readBack(*rows[first]) : QList<const Column*>();
        const QString sql = insertSql(count, cols, back);
        QSqlQuery* q = apply.statement(sql, failure);
        if (!q) return false;
        // On SQLite rows that come back with nothing are bound and run by the engine itself,
        // as the driver would (the driver names every place it binds: a text per value).
        if (sqlite3_stmt* stmt = returning ? nullptr : literows::statementOf(*q)) {
            QVariantList values;
            values.reserve(qsizetype(count) * cols.size());
            for (int i = first; i < first + count; ++i)
                for (const Column* c : cols) values << rows[i]->current[c->value];
            if (literows::canBind(values)) {
                if (literows::run(stmt, values, &failure)) return true;
                apply.failedWith(failure, rows[first]->tag);
                return false;
            }
        }
        int pos = 0;
        for (int i = first; i < first + count; ++i)
            for (const Column* c : cols) q->bindValue(pos++, rows[i]->current[c->value]);
        if (!q->exec()) {
            failure = q->lastError();
            apply.failedWith(failure, rows[first]->tag);
            return false;
        }
        if (!returning) q->finish();
        if (returning) {
            QVector<QVariant> stored = rows[first]->current;
            if (q->next())
                for (int j = 0; j < back.size(); ++j) stored[back[j]->value] = q->value(j);
            q->finish();
            generated->insert(rows[first]->tag, stored);
        }
        return true;
    };
    const auto setColumns = [&](const TProviderChange& c) {
        QList<const Column*> cols;
        for (const Column& col : std::as_const(columns))
            if (!c.current[col.value].isNull()) cols << &col;
        return cols;
    };
    const auto runInserts = [&] {
        const int perStatement = std::max(
            1, std::min(kBatchRows, engine_.maxBoundValues() / std::max<int>(1, columns.size())));
        // How many inserts from i on go in one statement: those setting the same columns, with
        // their keys, up to what one statement may bind.
        const auto groupFrom = [&](int i, const QList<const Column*>& cols) {
            int n = 1;
            while (i + n < inserts.size() && n < perStatement && !cols.isEmpty() &&
                   !lacksKey(*inserts[i]) && !lacksKey(*inserts[i + n]) &&
                   setColumns(*inserts[i + n]) == cols)
                ++n;
            return n;
        };
        if (pipelined && !apply.careful_) {
            QList<pgpipeline::Statement> statements;
            if (!ownTransaction)
                statements.append({QStringLiteral("SAVEPOINT rpt_apply"), {}, {}, false});
            for (int i = 0; i < inserts.size();) {
                const QList<const Column*> cols = setColumns(*inserts[i]);
                const int n = groupFrom(i, cols);
                pgpipeline::Statement st;
                st.sql = insertSql(n, cols, {});
                // Prepared once for the connection, in the round trip of its first use.
                auto known = pipelineNames_.constFind(st.sql);
                if (known != pipelineNames_.constEnd()) {
                    st.name = known.value();
                } else {
                    st.name = pgpipeline::newStatementName();
                    st.prepare = true;
                    pipelineNames_.insert(st.sql, st.name);
                }
                for (int r = i; r < i + n; ++r)
                    for (const Column* c : cols) st.values << inserts[r]->current[c->value];
                statements << st;
                i += n;
            }
            if (!ownTransaction)
                statements.append({QStringLiteral("RELEASE SAVEPOINT rpt_apply"), {}, {}, false});
            QSqlError failure;
            if (pgpipeline::run(db, statements, &failure) >= 0) {
                apply.failed_ = true;
                apply.failedWith(failure, inserts.first()->tag);
            } else {
                releasedInPipeline = !ownTransaction;
            }
            return;
        }
        int i = 0;
        while (i < inserts.size() && !stopped()) {
            const QList<const Column*> cols = setColumns(*inserts[i]);
            const int n = groupFrom(i, cols);
            QSqlError failure;
            apply.savepoint("rpt_group");
            if (insertRows(inserts, i, n, cols, failure)) {
                apply.release("rpt_group");
            } else if (!apply.careful_) {
                apply.failed_ = true;
                return;
            } else {
                apply.rollbackTo("rpt_group");
                for (int r = i; r < i + n && !stopped(); ++r) {
                    QSqlError rowFailure;
                    apply.savepoint("rpt_row");
                    if (insertRows(inserts, r, 1, cols, rowFailure)) {
                        apply.release("rpt_row");
                    } else {
                        apply.rollbackTo("rpt_row");
                        errors << engineError(engine_, *inserts[r], rowFailure);
                        ++refused;
                    }
                }
            }
            i += n;
        }
    };

    // Deletes first, so that a key deleted and entered again in the same log goes in.
    const auto runAll = [&] {
        if (!stopped()) runChanges(deletes);
        if (!apply.failed_ && !stopped()) runChanges(modifies);
        if (!apply.failed_ && !stopped()) runInserts();
    };
    runAll();
    if (apply.failed_ && !apply.busy_) {
        // Back to the start of the apply, then again with a savepoint around each group and
        // each row of a failed group, so that every refused row gets its own error.
        if (ownTransaction) {
            db.rollback();
            QSqlError error;
            if (!engine_.beginTransaction(db, &error)) {
                const TServerStatus st = engine_.failure(error, datamsg::statementFailed());
                errors.clear();
                forgetConnection();
                return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
            }
        } else {
            apply.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_apply"));
        }
        errors = refusedBefore;
        refused = static_cast<int>(errors.size());
        if (generated) generated->clear();
        apply.careful_ = true;
        apply.failed_ = false;
        runAll();
    }
    // A table changed under the provider is described and prepared anew next time.
    if (apply.sawFailure_) forgetConnection();

    const auto markNotApplied = [&] {
        QSet<int> refusedTags;
        for (const TProviderError& e : std::as_const(errors)) refusedTags.insert(e.tag);
        for (const TProviderChange& c : changes)
            if (!refusedTags.contains(c.tag))
                errors << makeError(c, updcode::NotApplied, datamsg::notApplied());
    };

    if (apply.busy_) {
        // Nothing of the apply is kept; the change that met the lock says why, the others were
        // not tried.
        if (ownTransaction) {
            db.rollback();
        } else if (!releasedInPipeline) {
            apply.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_apply"));
            apply.exec(QStringLiteral("RELEASE SAVEPOINT rpt_apply"));
        }
        if (generated) generated->clear();
        errors = refusedBefore;
        for (const TProviderChange& c : changes)
            if (c.tag == apply.busyTag_) errors << engineError(engine_, c, *apply.busy_);
        markNotApplied();
        return static_cast<int>(errors.size());
    }
    if (tooMany()) {
        if (ownTransaction)
            db.rollback();
        else
            apply.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_apply")),
                apply.exec(QStringLiteral("RELEASE SAVEPOINT rpt_apply"));
        if (generated) generated->clear();
        markNotApplied();
        return refused;
    }
    if (!ownTransaction) {
        if (releasedInPipeline) return refused;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("RELEASE SAVEPOINT rpt_apply"))) {
            const TServerStatus st = engine_.failure(q.lastError(), datamsg::statementFailed());
            errors.clear();
            return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
        }
        return refused;
    }
    const bool spoiled = engine_.transactionState(db) == TTransactionState::Failed;
    if (spoiled || !db.commit() || engine_.transactionState(db) != TTransactionState::Idle) {
        // Nothing of the apply was kept: every change is refused.
        const QSqlError e = db.lastError();
        if (engine_.transactionState(db) != TTransactionState::Idle) db.rollback();
        errors.clear();
        QString text = e.databaseText();
        return failAll(updcode::Other, datamsg::commitRolledBack(), e.nativeErrorCode(), text);
    }
    return refused;
}
