#include "platform/data/TProviderCursor.h"

#include "platform/data/DataMessages.h"
#include "platform/data/LiteRows.h"
#include "platform/data/PgRows.h"
#include "platform/data/SqlEngine.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <optional>

#include <sqlite3.h>

namespace {

// The SQL without its quoted text (each quoted part a blank).
QString unquoted(const QString& sql) {
    if (!sql.contains(u'\'') && !sql.contains(u'"')) return sql;
    QString bare;
    bare.reserve(sql.size());
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            bare += u' ';
            continue;
        }
        bare += c;
    }
    return bare;
}

// Whether the SQL (its quoted text blanked) sets an order, a limit or row locks of its own: then its rows cannot be read
// in key order a page at a time without changing what it means. Quoted text does not count.
bool setsOwnOrder(const QString& bare) {
    static const QRegularExpression own(
        QStringLiteral("\\b(ORDER\\s+BY|LIMIT|OFFSET|FETCH|FOR\\s+UPDATE|FOR\\s+SHARE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return own.match(bare).hasMatch();
}

}  // namespace

TProviderCursor::TProviderCursor(QSqlDatabase db, const TSqlEngine& engine, QString sql,
                                 QVariantList bindValues, QStringList keyFields,
                                 std::weak_ptr<TSelectStatements> statements)
    : db_(std::move(db)),
      engine_(engine),
      sql_(std::move(sql)),
      bindValues_(std::move(bindValues)),
      keyFields_(std::move(keyFields)),
      statements_(std::move(statements)) {
    // A trailing ";" would end the statement inside the paging wrapper.
    while (sql_.endsWith(u';') || sql_.endsWith(u' ') || sql_.endsWith(u'\n') ||
           sql_.endsWith(u'\r'))
        sql_.chop(1);
    unquoted_ = unquoted(sql_);
}

static TFieldDefs defsOf(const QSqlRecord& record) {
    TFieldDefs defs;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        TFieldDef d;
        d.Name = f.name();
        d.DataType = fieldTypeForMetaType(f.metaType());
        if (d.DataType == ftUnknown) d.DataType = ftString;
        d.Size = d.DataType == ftString && f.length() > 0 ? f.length() : 0;
        d.Precision = f.precision() > 0 ? f.precision() : 0;
        // Not required on the client: a NOT NULL column may have a default (a serial key) that
        // the engine fills; the engine refuses a missing value itself at apply.
        d.Required = false;
        defs.Add(d);
    }
    return defs;
}

TServerStatus TProviderCursor::open(int count, TPacketSink& sink) {
    // One statement only: PostgreSQL would run every statement of a text sent unprepared.
    if (unquoted_.contains(u';')) return TServerStatus::failure(datamsg::singleStatement());
    atEnd_ = false;
    lastKey_.clear();
    keyPaging_ = KeyPaging::Undecided;
    keys_ = {};
    keyAt_ = 0;
    byKey_ = count >= 0 && !keyFields_.isEmpty() && !setsOwnOrder(unquoted_);
    if (byKey_) {
        TServerStatus st = openByKey(count, sink);
        if (st || byKey_) return st;
        // The SQL cannot be wrapped (or lacks the key columns): read it as it is.
    }
    if (count == 0) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(sql_)) return engine_.failure(q.lastError(), datamsg::statementFailed());
        for (int i = 0; i < bindValues_.size(); ++i) q.bindValue(i, bindValues_[i]);
        if (!q.exec()) return engine_.failure(q.lastError(), datamsg::statementFailed());
        defs_ = defsOf(q.record());
        q.finish();
        return TServerStatus::success();
    }
    return readAll(sink);
}

bool TProviderCursor::run(QSqlQuery& q, const QString& sql) const {
    // Without values the statement goes as it is: on PostgreSQL a prepare costs a round trip.
    if (bindValues_.isEmpty()) return q.exec(sql);
    if (!q.prepare(sql)) return false;
    for (int i = 0; i < bindValues_.size(); ++i) q.bindValue(i, bindValues_[i]);
    return q.exec();
}

TServerStatus TProviderCursor::fetch(int count, TPacketSink& sink) {
    if (atEnd_ || count == 0) return TServerStatus::success();
    if (!byKey_ || count < 0) {
        if (byKey_) {
            // The rest of the rows at once, still in key order after the last one read.
            return readPage(-1, sink);
        }
        return readAll(sink);
    }
    return readPacket(count, sink);
}

bool TProviderCursor::readsNatively(const TPacketSink& sink) const {
    return engine_.readsRowsNatively() && sink.acceptsText() && pgrows::canBind(bindValues_) &&
           pgrows::canBind(lastKey_);
}

TServerStatus TProviderCursor::readAll(TPacketSink& sink) {
    if (readsNatively(sink)) {
        pgrows::Result r;
        const TServerStatus st =
            pgrows::read(db_, engine_, sql_, bindValues_, true, defs_, {}, sink, r);
        if (st) atEnd_ = true;
        return st;
    }
    // On SQLite a select with values runs as the statement kept from the last open of it.
    const std::shared_ptr<TSelectStatements> kept =
        !keepable() || bindValues_.isEmpty() ? nullptr : statements_.lock();
    TFieldDefs* keptDefs = nullptr;
    QSqlQuery* keptQuery = kept ? kept->take(db_, sql_, &keptDefs) : nullptr;
    // Known columns: the engine's rows straight into the sink.
    if (keptQuery && keptDefs && keptDefs->Count() > 0) {
        literows::Result r;
        QSqlError error;
        switch (readLite(*keptQuery, bindValues_, *keptDefs, {}, 0, sink, r, &error)) {
            case LiteRead::Done:
                defs_ = *keptDefs;
                atEnd_ = true;
                return TServerStatus::success();
            case LiteRead::Failed:
                kept->forget(db_, sql_);
                return engine_.failure(error, datamsg::statementFailed());
            case LiteRead::NotHere:
                break;
        }
    }
    if (keptQuery && !exec(*keptQuery)) {
        // Kept from before the connection was closed and opened again, say: run it afresh.
        keptQuery->finish();
        kept->forget(db_, sql_);
        keptQuery = nullptr;
    }
    std::optional<QSqlQuery> own;
    if (!keptQuery) {
        own.emplace(db_);
        own->setForwardOnly(true);
        if (!run(*own, sql_)) return engine_.failure(own->lastError(), datamsg::statementFailed());
    }
    QSqlQuery& q = keptQuery ? *keptQuery : *own;
    // A kept statement names its columns (no "*"): the definitions of its first run hold while
    // it gives as many columns.
    if (keptQuery && keptDefs && keptDefs->Count() > 0 &&
        keptDefs->Count() == q.record().count()) {
        defs_ = *keptDefs;
    } else {
        defs_ = defsOf(q.record());
        if (keptQuery && keptDefs) *keptDefs = defs_;
    }
    const int columns = defs_.Count();
    while (q.next()) sink.addRow(q, columns);
    const bool failed = q.lastError().type() != QSqlError::NoError;
    const TServerStatus st = failed
                                 ? engine_.failure(q.lastError(), datamsg::statementFailed())
                                 : TServerStatus::success();
    // Reset: a kept statement holds no read lock between opens.
    q.finish();
    if (failed) {
        if (keptQuery) kept->forget(db_, sql_);
        return st;
    }
    atEnd_ = true;
    return st;
}

TProviderCursor::LiteRead TProviderCursor::readLite(QSqlQuery& q, const QVariantList& values,
                                                  const TFieldDefs& defs,
                                                  const QList<int>& keyColumns, int keyAtRow,
                                                  TPacketSink& sink, literows::Result& result,
                                                  QSqlError* error) const {
    if (!sink.acceptsLiteRows() || !literows::canBind(values)) return LiteRead::NotHere;
    sqlite3_stmt* stmt = literows::statementOf(q);
    // A statement of another shape than its definitions (its table changed) goes through the
    // driver, which looks at its columns again.
    if (!stmt || sqlite3_column_count(stmt) != defs.Count() ||
        sqlite3_bind_parameter_count(stmt) != values.size())
        return LiteRead::NotHere;
    return literows::read(stmt, values, defs.Count(), keyColumns, keyAtRow, sink, result, error)
               ? LiteRead::Done
               : LiteRead::Failed;
}

bool TProviderCursor::keepable() const {
    // Only where the engine keeps selects, and only a statement that names its columns: after a
    // change of the schema the engine prepares a kept statement anew, and "*" could then give
    // more columns than the driver made room for when it was kept.
    return engine_.keepsSelects() && !unquoted_.contains(u'*');
}

bool TProviderCursor::exec(QSqlQuery& q) const {
    for (int i = 0; i < bindValues_.size(); ++i) q.bindValue(i, bindValues_[i]);
    return q.exec();
}

TSelectStatements::Key TSelectStatements::keyOf(const QSqlDatabase& db,
                                                const QString& sql) const {
    // Texts that differ only in the number of blanks between words are one statement (a query
    // built again from its own text gains a blank before its WHERE each time).
    if (!sql.contains(QLatin1String("  ")) && !sql.contains(u'\t')) return {db.connectionName(), sql};
    const auto known = squeezed_.constFind(sql);
    if (known != squeezed_.constEnd()) return {db.connectionName(), known.value()};
    QString key;
    key.reserve(sql.size());
    QChar quote;
    bool blank = false;
    for (const QChar c : sql) {
        if (quote.isNull() && (c == u' ' || c == u'\t')) {
            blank = true;
            continue;
        }
        if (blank) key += u' ';
        blank = false;
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
        key += c;
    }
    if (squeezed_.size() >= 32) squeezed_.clear();
    squeezed_.insert(sql, key);
    return {db.connectionName(), key};
}

QSqlQuery* TSelectStatements::take(const QSqlDatabase& db, const QString& sql, TFieldDefs** defs) {
    Key key = keyOf(db, sql);
    auto it = kept_.find(key);
    if (it != kept_.end() && it->second.query.driver() == db.driver()) {
        if (defs) *defs = &it->second.defs;
        return &it->second.query;
    }
    // A few SQL texts per provider are usual; one that makes ever new texts is not let grow.
    if (kept_.size() >= 16) kept_.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Not preparable: the caller runs it unkept and reports the engine's refusal.
    if (!q.prepare(sql)) return nullptr;
    Kept& at = kept_.insert_or_assign(std::move(key), Kept{std::move(q), {}}).first->second;
    if (defs) *defs = &at.defs;
    return &at.query;
}

void TSelectStatements::forget(const QSqlDatabase& db, const QString& sql) {
    const Key key = keyOf(db, sql);
    kept_.erase(key);
    shapes_.erase(key);
}

QSqlRecord TSelectStatements::shape(const QSqlDatabase& db, const QString& sql) const {
    const auto it = shapes_.find(keyOf(db, sql));
    return it == shapes_.end() ? QSqlRecord() : it->second;
}

void TSelectStatements::keepShape(const QSqlDatabase& db, const QString& sql,
                                  const QSqlRecord& record) {
    if (shapes_.size() >= 16) shapes_.clear();
    shapes_.insert_or_assign(keyOf(db, sql), record);
}

TServerStatus TProviderCursor::openByKey(int count, TPacketSink& sink) {
    // An empty first look tells whether the SQL can be wrapped and holds the key columns, and
    // how the engine spells them.
    // The columns found by the first open of the same SQL on the connection serve again (a
    // round trip or two less on PostgreSQL; on SQLite the page statements are kept too). Not
    // for "*", whose columns follow the table.
    const std::shared_ptr<TSelectStatements> kept =
        unquoted_.contains(u'*') ? nullptr : statements_.lock();
    QSqlRecord record = kept ? kept->shape(db_, sql_) : QSqlRecord();
    if (record.isEmpty()) {
        // Not forward-only: the driver then reads the (empty) result whole and leaves the
        // connection free for the pages.
        QSqlQuery probe(db_);
        // Inside the caller's transaction a wrapper the engine refuses must not spoil it.
        const bool guard = engine_.failureSpoilsTransaction() &&
                           engine_.transactionState(db_) == TTransactionState::Active;
        if (guard) probe.exec(QStringLiteral("SAVEPOINT rpt_probe"));
        const QString first = QStringLiteral("SELECT * FROM (%1) AS rpt_page LIMIT 0").arg(sql_);
        bool ok = probe.prepare(first);
        if (ok) {
            for (int i = 0; i < bindValues_.size(); ++i) probe.bindValue(i, bindValues_[i]);
            ok = probe.exec();
        }
        if (!ok) {
            const TServerStatus st = engine_.failure(probe.lastError(), datamsg::statementFailed());
            probe.finish();
            if (guard) {
                QSqlQuery(db_).exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_probe"));
                QSqlQuery(db_).exec(QStringLiteral("RELEASE SAVEPOINT rpt_probe"));
            }
            // A transaction that was spoiled before cannot run the plain SQL either: report.
            if (engine_.transactionState(db_) == TTransactionState::Failed) return st;
            byKey_ = false;
            return st;
        }
        record = probe.record();
        probe.finish();
        if (guard) QSqlQuery(db_).exec(QStringLiteral("RELEASE SAVEPOINT rpt_probe"));
        if (kept && !record.isEmpty()) kept->keepShape(db_, sql_, record);
    }
    keyColumns_.clear();
    QStringList names;
    for (const QString& k : std::as_const(keyFields_)) {
        int found = -1;
        for (int i = 0; i < record.count() && found < 0; ++i)
            if (record.fieldName(i).compare(k, Qt::CaseInsensitive) == 0) found = i;
        if (found < 0) {
            byKey_ = false;
            return TServerStatus::failure(datamsg::fieldNotFound(k));
        }
        keyColumns_ << found;
        names << record.fieldName(found);
    }
    keyFields_ = names;
    defs_ = defsOf(record);
    if (count == 0) return TServerStatus::success();
    return readPage(count, sink);
}

TServerStatus TProviderCursor::readPage(int count, TPacketSink& sink) {
    const bool after = !lastKey_.isEmpty();
    const QString sql = pageSql(count);
    // A range of keys (see readPacket) ends at its last key; the caller goes on after it.
    const bool range = !upTo_.isNull();
    QVariantList afterValues = lastKey_;
    if (range) afterValues << upTo_;
    pageRows_ = 0;

    if (readsNatively(sink)) {
        pgrows::Result r;
        // A packet's rows (a range holds at most a packet's keys) come as one result.
        const bool shortResult = range || (count >= 0 && count <= 1000);
        const TServerStatus st =
            pgrows::read(db_, engine_, sql, bindValues_ + afterValues, false, defs_, keyColumns_,
                         sink, r, pgrows::Planning::Kept, shortResult);
        if (!st) {
            // The columns are looked at afresh next time.
            if (const auto s = statements_.lock()) s->forget(db_, sql_);
            return st;
        }
        pageRows_ = r.rows;
        if (range) return st;  // the caller goes on after the range
        if (count < 0 || r.rows < count)
            atEnd_ = true;
        else
            lastKey_ = r.lastKey;
        return st;
    }

    const auto run = [&](QSqlQuery& q) {
        int i = 0;
        for (; i < bindValues_.size(); ++i) q.bindValue(i, bindValues_[i]);
        if (after)
            for (const QVariant& k : std::as_const(afterValues)) q.bindValue(i++, k);
        return q.exec();
    };
    // On SQLite the page statements are kept for the next open of the same SQL.
    const std::shared_ptr<TSelectStatements> kept = keepable() ? statements_.lock() : nullptr;
    QSqlQuery* keptQuery = kept ? kept->take(db_, sql) : nullptr;
    if (keptQuery && defs_.Count() > 0) {
        literows::Result r;
        QSqlError error;
        const QVariantList values = after ? bindValues_ + afterValues : bindValues_;
        switch (readLite(*keptQuery, values, defs_, keyColumns_, count, sink, r, &error)) {
            case LiteRead::Done:
                pageRows_ = r.rows;
                if (range) return TServerStatus::success();
                if (count < 0 || r.rows < count)
                    atEnd_ = true;
                else
                    lastKey_ = r.lastKey;
                return TServerStatus::success();
            case LiteRead::Failed:
                kept->forget(db_, sql);
                kept->forget(db_, sql_);
                return engine_.failure(error, datamsg::statementFailed());
            case LiteRead::NotHere:
                break;
        }
    }
    if (keptQuery && !run(*keptQuery)) {
        // Kept from before the connection was closed and opened again, say: run it afresh.
        keptQuery->finish();
        kept->forget(db_, sql);
        kept->forget(db_, sql_);
        keptQuery = nullptr;
    }
    if (!keptQuery) {
        const int cacheKey = range ? -2 : (after ? 1 : 0) + 2 * count + 2;
        if (preparedCount_ != cacheKey) {
            nextPage_ = QSqlQuery(db_);
            nextPage_.setForwardOnly(true);
            if (!nextPage_.prepare(sql)) {
                preparedCount_ = -1;
                if (const auto s = statements_.lock()) s->forget(db_, sql_);
                return engine_.failure(nextPage_.lastError(), datamsg::statementFailed());
            }
            preparedCount_ = cacheKey;
        }
        if (!run(nextPage_)) {
            const TServerStatus st =
                engine_.failure(nextPage_.lastError(), datamsg::statementFailed());
            preparedCount_ = -1;
            if (const auto s = statements_.lock()) s->forget(db_, sql_);
            return st;
        }
    }
    QSqlQuery& page = keptQuery ? *keptQuery : nextPage_;
    const int columns = defs_.Count();
    int rows = 0;
    QVariantList last;
    while (page.next()) {
        sink.addRow(page, columns);
        ++rows;
        if (rows == count) {
            last.clear();
            for (int c : std::as_const(keyColumns_)) last << page.value(c);
        }
    }
    const bool failed = page.lastError().type() != QSqlError::NoError;
    const TServerStatus st =
        failed ? engine_.failure(page.lastError(), datamsg::statementFailed())
               : TServerStatus::success();
    // Nothing stays open on the connection between packets.
    page.finish();
    if (failed) {
        if (keptQuery) kept->forget(db_, sql);
        if (const auto s = statements_.lock()) s->forget(db_, sql_);
        return st;
    }
    pageRows_ = rows;
    if (range) return st;
    if (count < 0 || rows < count)
        atEnd_ = true;
    else
        lastKey_ = last;
    return st;
}

void TProviderCursor::moveTo(QSqlDatabase db) {
    nextPage_ = QSqlQuery();
    preparedCount_ = -1;
    db_ = std::move(db);
}
