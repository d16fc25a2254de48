// Packets of a provider's selection by ranges of keys read once: for SQL whose condition the
// engine serves through another index than the key's, a packet after a key would be the index's
// range and a sort of every match left, so that reading a wide selection packet by packet costs
// the square of its rows; where the engine walks the key's order instead, a packet passes over
// every row that does not match, and the last one walks to the end of the table. Instead the
// keys of the matches are read once, in key order (8 bytes each), and each packet reads the
// matching rows of its range of keys, in the key's order.
#include "platform/data/LiteRows.h"
#include "platform/data/PgRows.h"
#include "platform/data/TProviderCursor.h"

#include <QSqlError>

namespace {

// Takes the rows of a statement read through libpq as their text: the first column's.
class TextColumnSink final : public TPacketSink {
public:
    explicit TextColumnSink(std::function<void(QByteArrayView)> take) : take_(std::move(take)) {}
    void addRow(const QSqlQuery& query, int) override {
        take_(query.value(0).toString().toUtf8());
    }
    bool acceptsText() const override { return true; }
    void addTextRow(const TFieldDefs&, const QByteArrayView* values) override { take_(values[0]); }

private:
    std::function<void(QByteArrayView)> take_;
};

bool integral(TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftAutoInc;
}

}  // namespace

QString TProviderCursor::pageSql(int count) const {
    QStringList quotedKeys, marks;
    for (const QString& k : std::as_const(keyFields_)) {
        quotedKeys << TSqlEngine::quoteIdentifier(k);
        marks << QStringLiteral("?");
    }
    QString sql = QStringLiteral("SELECT * FROM (%1) AS rpt_page").arg(sql_);
    if (!lastKey_.isEmpty())
        sql += QStringLiteral(" WHERE (%1) > (%2)").arg(quotedKeys.join(u", "), marks.join(u", "));
    // A range of keys: up to its last one, all of it.
    if (!upTo_.isNull()) return sql + QStringLiteral(" AND %1 <= ? ORDER BY %1").arg(quotedKeys[0]);
    sql += QStringLiteral(" ORDER BY ") + quotedKeys.join(u", ");
    if (count >= 0) sql += QStringLiteral(" LIMIT ") + QString::number(count);
    return sql;
}

TServerStatus TProviderCursor::readPacket(int count, TPacketSink& sink) {
    if (keyPaging_ == KeyPaging::Undecided && !lastKey_.isEmpty())
        keyPaging_ = choosePaging(count);
    if (keyPaging_ != KeyPaging::Ranges) return readPage(count, sink);
    for (;;) {
        while (keyAt_ < keys_.size()) {
            const size_t end = std::min(keys_.size(), keyAt_ + size_t(count));
            upTo_ = QVariant(keys_[end - 1]);
            const TServerStatus st = readPage(count, sink);
            upTo_ = QVariant();
            // A failed packet leaves the place as it was: the next request reads the range again.
            if (!st) return st;
            lastKey_ = QVariantList{QVariant(keys_[end - 1])};
            keyAt_ = end;
            // A range whose rows all changed meanwhile is passed over, not taken for the end.
            if (pageRows_ > 0) return st;
        }
        // After the keys listed: the keys of the rows that match after the last one now (added
        // since, or changed to match), read the same way. A packet after the last key would walk
        // the rest of the key's order when the engine goes by it.
        if (!readKeys()) break;
        if (keys_.empty()) {
            atEnd_ = true;
            return TServerStatus::success();
        }
    }
    // The keys could not be read again: after the last key as before.
    keyPaging_ = KeyPaging::AfterKey;
    return readPage(count, sink);
}

TProviderCursor::KeyPaging TProviderCursor::choosePaging(int count) {
    // One key column of integers, and nothing of the caller's transaction at stake (a statement
    // the engine refuses would spoil it on PostgreSQL).
    if (count <= 0 || keyFields_.size() != 1 || keyColumns_.size() != 1 ||
        !integral(defs_[keyColumns_[0]].DataType))
        return KeyPaging::AfterKey;
    if (engine_.failureSpoilsTransaction() &&
        engine_.transactionState(db_) != TTransactionState::Idle)
        return KeyPaging::AfterKey;
    if (engine_.readsRowsNatively() && !pgrows::canBind(bindValues_)) return KeyPaging::AfterKey;
    // Ranges only where they spare the engine work beyond the packet's rows, and a range does
    // not sort: where the packet after a key sorts, or passes over rows that do not match (shown
    // by PostgreSQL's plan), or has values bound (a condition typed: the engine may walk the
    // key's order past rows that do not match, and its last packet the rest of the table; and
    // PostgreSQL plans it once for any values after a few packets).
    const QVariantList after = bindValues_ + lastKey_;
    if (bindValues_.isEmpty() && !planSorts(pageSql(count), after, engine_.isPostgres()))
        return KeyPaging::AfterKey;
    upTo_ = lastKey_[0];
    const QString range = pageSql(count);
    upTo_ = QVariant();
    if (planSorts(range, after + lastKey_, false)) return KeyPaging::AfterKey;
    return readKeys() ? KeyPaging::Ranges : KeyPaging::AfterKey;
}

bool TProviderCursor::planSorts(const QString& sql, const QVariantList& values, bool orFilters) {
    if (engine_.isPostgres()) {
        bool sorts = false, read = false;
        TextColumnSink sink([&](QByteArrayView line) {
            read = true;
            const QByteArray l = QByteArray::fromRawData(line.data(), line.size());
            if (l.contains("Sort") || (orFilters && l.contains("Filter:"))) sorts = true;
        });
        TFieldDefs defs;
        pgrows::Result r;
        // Not known (refused): as if it sorted, so the packets go after a key as before.
        const bool ok = !!pgrows::read(db_, engine_, QStringLiteral("EXPLAIN ") + sql, values, true,
                                     defs, {}, sink, r, pgrows::Planning::ForValues);
        return !ok || !read || sorts;
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) return true;
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) return true;
    bool sorts = false;
    // The detail column: "USE TEMP B-TREE FOR ORDER BY" where the engine sorts.
    while (q.next())
        if (q.value(3).toString().contains(QLatin1String("TEMP B-TREE"))) sorts = true;
    return sorts;
}

bool TProviderCursor::readKeys() {
    const QString key = TSqlEngine::quoteIdentifier(keyFields_[0]);
    // SQLite would read the keys in the key's own order, walking the table from the key on past
    // every row that does not match (at a million rows a tenth of a second for a few thousand
    // keys); ordered by the key's value as an expression it reads them through the condition's
    // index and sorts them, as PostgreSQL's plan for the values does.
    const QString order = engine_.isPostgres() ? key : QStringLiteral("+") + key;
    const QString sql = QStringLiteral("SELECT %1 FROM (%2) AS rpt_page WHERE %1 > ? ORDER BY %3")
                            .arg(key, sql_, order);
    const QVariantList values = bindValues_ + lastKey_;
    keys_.clear();
    keyAt_ = 0;
    bool ok = true;
    if (engine_.readsRowsNatively()) {
        TextColumnSink sink([&](QByteArrayView text) {
            bool number = false;
            const qint64 k = QByteArray::fromRawData(text.data(), text.size()).toLongLong(&number);
            if (number)
                keys_.push_back(k);
            else
                ok = false;
        });
        TFieldDefs defs;
        pgrows::Result r;
        // Planned for the values: read once, through the condition's best index for them.
        ok = !!pgrows::read(db_, engine_, sql, values, true, defs, {}, sink, r,
                            pgrows::Planning::ForValues) &&
             ok;
    } else {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        ok = q.prepare(sql);
        for (int i = 0; ok && i < values.size(); ++i) q.bindValue(i, values[i]);
        ok = ok && q.exec();
        while (ok && q.next()) keys_.push_back(q.value(0).toLongLong());
        ok = ok && q.lastError().type() == QSqlError::NoError;
        q.finish();
    }
    if (!ok) keys_ = {};
    keys_.shrink_to_fit();
    return ok;
}
