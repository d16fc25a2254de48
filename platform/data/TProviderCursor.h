// An open selection of a provider: the field definitions, and packets of rows read on demand.
// No statement stays open between packets: with key columns and SQL that sets no order or limit
// of its own, every packet is a fresh statement that continues after the last key read (so the
// packets survive other statements on the connection and hold no transaction or lock while the
// user browses); otherwise the first request reads every row at once.
#pragma once

#include "platform/data/AppServer.h"
#include "platform/data/PacketSink.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TFieldDef.h"

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;
namespace literows {
struct Result;
}

// Prepared statements of a provider's selects kept for the next open with the same SQL on the
// same connection (SQLite: the parse of a statement costs more than reading a short list).
// The provider owns it; a cursor that outlives its provider prepares its own.
class TSelectStatements {
public:
    // The statement prepared for the SQL on the connection (prepared now if it is not kept);
    // null when it cannot be prepared.
    // defs, when asked, points at the field definitions kept with it (empty until first set):
    // a list read at every step does not build them again from the driver's record.
    QSqlQuery* take(const QSqlDatabase& db, const QString& sql, TFieldDefs** defs = nullptr);
    // A statement that failed is prepared anew next time.
    void forget(const QSqlDatabase& db, const QString& sql);
    // The columns of a provider's SQL as an earlier open on the connection found them (an
    // empty record when not known): the next open of the same SQL needs no first look.
    QSqlRecord shape(const QSqlDatabase& db, const QString& sql) const;
    void keepShape(const QSqlDatabase& db, const QString& sql, const QSqlRecord& record);

private:
    // A statement's place: the connection's name and the SQL (runs of blanks as one); two
    // shared strings, so that finding a kept statement copies no text.
    struct Key {
        QString connection;
        QString sql;
        bool operator==(const Key& o) const { return sql == o.sql && connection == o.connection; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            return qHash(k.sql, qHash(k.connection));
        }
    };
    Key keyOf(const QSqlDatabase& db, const QString& sql) const;
    // The SQL texts with runs of blanks made one, by the text given (a core's query has a
    // double blank before its WHERE): made once per text, not at each open.
    mutable QHash<QString, QString> squeezed_;
    struct Kept {
        QSqlQuery query;
        TFieldDefs defs;
    };
    std::unordered_map<Key, Kept, KeyHash> kept_;
    std::unordered_map<Key, QSqlRecord, KeyHash> shapes_;
};

class TProviderCursor {
public:
    TProviderCursor(QSqlDatabase db, const TSqlEngine& engine, QString sql, QVariantList bindValues,
                    QStringList keyFields,
                    std::weak_ptr<TSelectStatements> statements = {});

    // Runs the first statement: reads the field definitions and the first `count` rows (every
    // row when count < 0, none when 0) into the sink.
    TServerStatus open(int count, TPacketSink& sink);
    const TFieldDefs& fieldDefs() const { return defs_; }
    // Reads up to `count` more rows (every remaining one when count < 0) into the sink.
    TServerStatus fetch(int count, TPacketSink& sink);
    bool atEnd() const { return atEnd_; }
    // Whether packets are read by key (else everything was read at the first request).
    bool pagesByKey() const { return byKey_; }
    // Whether the packets now read ranges of keys read once (see readPacket).
    bool pagesByRanges() const { return keyPaging_ == KeyPaging::Ranges; }
    // The connection the packets are read on; a new one (the old went away) takes the next
    // packets, which go on after the last key read.
    QSqlDatabase database() const { return db_; }
    void moveTo(QSqlDatabase db);

private:
    bool run(QSqlQuery& q, const QString& sql) const;
    bool exec(QSqlQuery& prepared) const;
    bool keepable() const;
    // A kept SQLite statement of known columns read by the engine itself (LiteRows.h):
    // NotHere when the sink, the values or the statement do not allow it (the driver reads).
    enum class LiteRead { Done, Failed, NotHere };
    LiteRead readLite(QSqlQuery& q, const QVariantList& values, const TFieldDefs& defs,
                      const QList<int>& keyColumns, int keyAtRow, TPacketSink& sink,
                      literows::Result& result, QSqlError* error) const;
    bool readsNatively(const TPacketSink& sink) const;
    TServerStatus readAll(TPacketSink& sink);
    TServerStatus readPage(int count, TPacketSink& sink);
    TServerStatus openByKey(int count, TPacketSink& sink);

    // Packets by ranges of keys read once (TProviderKeyRanges.cpp). Where a packet after a key
    // would cost more than its rows (the engine sorts every remaining match, the SQL's condition
    // going through another index than the key's; or it walks the key's order past rows that do
    // not match; or a typed condition is bound) but a range of keys is read in their order, the
    // keys of the matches after the first packet are read once, in order, and each packet then
    // reads the matching rows of the next range of them; after the last key listed the keys that
    // match then (rows added since) are read the same way. Each range is read as the rows are
    // then, as a packet after a key would be.
    enum class KeyPaging { Undecided, AfterKey, Ranges };
    TServerStatus readPacket(int count, TPacketSink& sink);
    KeyPaging choosePaging(int count);
    bool planSorts(const QString& sql, const QVariantList& values, bool orFilters);
    bool readKeys();
    QString pageSql(int count) const;
    KeyPaging keyPaging_ = KeyPaging::Undecided;
    std::vector<qint64> keys_;
    size_t keyAt_ = 0;
    QVariant upTo_;  // while a range is read: its last key
    int pageRows_ = 0;  // the rows of the packet read last

    QSqlDatabase db_;
    TSqlEngine engine_;  // a copy: the cursor may outlive the server object that opened it
    QString sql_;
    QString unquoted_;  // the SQL with its quoted text blanked
    QVariantList bindValues_;
    QStringList keyFields_;
    QList<int> keyColumns_;
    QVariantList lastKey_;
    TFieldDefs defs_;
    std::weak_ptr<TSelectStatements> statements_;
    QSqlQuery nextPage_;
    int preparedCount_ = -1;
    bool byKey_ = false;
    bool atEnd_ = false;
};
