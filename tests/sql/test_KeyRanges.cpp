// Packets of a selection whose condition goes through another index than the key's, on both
// engines: the keys of the matches are read once and each packet reads a range of them. The rows
// and their order are those the packets after a key give: also with rows changed, deleted and
// added between packets (each range is read as the rows are then; rows added after the last key
// listed come at the end; a range left without rows is passed over, not taken for the end).
#include "SqlTestDb.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TProviderCursor.h"
#include "platform/data/TSqlAppServer.h"

namespace {

// t(k key, c indexed, n): 100,000 rows, c = 'x' for every 2,500th (40 matches), else 'z…': rare
// enough (and one value, as the engine's statistics see it) that both engines take the index of
// c and sort for a packet after a key.
bool fill(QSqlDatabase& db, bool pg) {
    QSqlQuery q(db);
    const QString rows =
        pg ? QStringLiteral("SELECT i FROM generate_series(1, 100000) AS s(i)")
           : QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                            "WHERE i < 100000) SELECT i FROM s");
    const QString cat = pg ? QStringLiteral("CAST(i AS TEXT)") : QStringLiteral("i");
    return q.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, c VARCHAR(20), n INTEGER)")) &&
           q.exec(QStringLiteral("INSERT INTO t SELECT i, CASE WHEN i % 2500 = 0 THEN 'x' ELSE 'z' || "
                                 "%1 END, i FROM (%2) AS r")
                      .arg(cat, rows)) &&
           q.exec(QStringLiteral("CREATE INDEX t_c ON t (c)")) &&
           q.exec(pg ? QStringLiteral("ANALYZE t") : QStringLiteral("ANALYZE"));
}

// The condition on c: a range on SQLite (its index gives an equal value's rows in key order, so
// that an equality needs no sort there), one value on PostgreSQL (whose estimate of a range of
// text is too rough to leave the key's index for).
QString condition(bool pg) {
    return pg ? QStringLiteral("c = ?") : QStringLiteral("c >= ? AND c < ?");
}
QVariantList conditionValues(bool pg) {
    if (pg) return {QStringLiteral("x")};
    return {QStringLiteral("x"), QStringLiteral("y")};
}

// (k, n) of every row the engine gives for the SQL now, after key `after`, in key order.
QList<QPair<qint64, int>> reference(QSqlDatabase& db, bool pg, qint64 after) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT k, n FROM t WHERE %1 AND k > ? ORDER BY k").arg(condition(pg)));
    for (const QVariant& v : conditionValues(pg)) q.addBindValue(v);
    q.addBindValue(after);
    QList<QPair<qint64, int>> rows;
    if (q.exec())
        while (q.next()) rows.append({q.value(0).toLongLong(), q.value(1).toInt()});
    return rows;
}

class Collect final : public TPacketSink {
public:
    void addRow(const QSqlQuery& q, int) override {
        rows.append({q.value(0).toLongLong(), q.value(2).toInt()});
    }
    QList<QPair<qint64, int>> rows;
};

}  // namespace

class TestKeyRanges : public QObject {
    Q_OBJECT
private slots:
    // The cursor itself: ranges chosen, and rows changed between packets.
    void changesBetweenPackets_data() { sqltest::addEngineRows(); }
    void changesBetweenPackets() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QVERIFY(fill(db, fresh.isPostgres()));
        const bool pg = fresh.isPostgres();
        const QList<QPair<qint64, int>> before = reference(db, pg, 0);
        QCOMPARE(before.size(), 40);

        TProviderCursor cursor(db, TSqlEngine(db),
                               QStringLiteral("SELECT k, c, n FROM t WHERE ") + condition(pg),
                               conditionValues(pg), {QStringLiteral("k")});
        Collect sink;
        QVERIFY(cursor.open(4, sink));
        QVERIFY(cursor.fetch(4, sink));
        QVERIFY(cursor.pagesByRanges());
        QCOMPARE(sink.rows, before.mid(0, 8));

        // Between packets, on another connection: the next range's rows all leave the
        // selection; a listed row further on leaves it, one changes its value; a row between
        // listed keys comes into it; a row is added after the last; a row already read changes.
        QSqlDatabase other = fresh.connect();
        QSqlQuery q(other);
        const auto run = [&](const QString& sql) { QVERIFY2(q.exec(sql), qPrintable(q.lastError().text())); };
        run(QStringLiteral("UPDATE t SET c = 'gone' WHERE k >= %1 AND k <= %2")
                .arg(before[8].first)
                .arg(before[11].first));
        run(QStringLiteral("UPDATE t SET c = 'y' WHERE k = %1").arg(before[16].first));
        run(QStringLiteral("UPDATE t SET n = -1 WHERE k = %1").arg(before[20].first));
        run(QStringLiteral("UPDATE t SET c = 'x' WHERE k = %1").arg(before[24].first + 1));
        run(QStringLiteral("INSERT INTO t VALUES (200000, 'x', 7)"));
        run(QStringLiteral("UPDATE t SET n = -2 WHERE k = %1").arg(before[2].first));

        // The next packet is the range after the emptied one, not the end.
        QVERIFY(cursor.fetch(4, sink));
        QCOMPARE(sink.rows.size(), 12);
        QCOMPARE(sink.rows.last(), before[15]);
        while (!cursor.atEnd()) QVERIFY(cursor.fetch(4, sink));
        QCOMPARE(sink.rows.mid(8), reference(db, pg, before[7].first));
        QCOMPARE(sink.rows.last(), qMakePair(qint64(200000), 7));
    }

    // Where ranges are taken besides a sort: with bound values (the engine may walk the key's
    // order past rows that do not match, its last packet to the end of the table), and on
    // PostgreSQL where its plan shows such a walk; never for the whole table. Every row once, in
    // key order, either way.
    void pagingChosen_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ranges");
        const struct {
            const char* tag;
            const char* sql;
            QVariantList values;
            bool pg, sqlite;
        } cases[] = {
            {"whole table", "SELECT k, c, n FROM t WHERE k <= 90", {}, false, false},
            {"key walked past rows", "SELECT k, c, n FROM t WHERE n % 3 = 0 AND n <= 90", {},
             true, false},
            {"bound value", "SELECT k, c, n FROM t WHERE n <= ?", {90}, true, true},
        };
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (const auto& c : cases)
                QTest::addRow("%s %s", qPrintable(engine), c.tag)
                    << engine << QString::fromLatin1(c.sql) << c.values
                    << (engine == sqltest::kPostgres ? c.pg : c.sqlite);
    }
    void pagingChosen() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(bool, ranges);
        QSqlDatabase db = fresh.connect();
        QVERIFY(fill(db, fresh.isPostgres()));
        TProviderCursor cursor(db, TSqlEngine(db), sql, values, {QStringLiteral("k")});
        Collect sink;
        QVERIFY(cursor.open(7, sink));
        QVERIFY(cursor.fetch(7, sink));
        QCOMPARE(cursor.pagesByRanges(), ranges);
        while (!cursor.atEnd()) QVERIFY(cursor.fetch(7, sink));
        QSqlQuery q(db);
        QVERIFY(q.prepare(sql + QStringLiteral(" ORDER BY k")));
        for (const QVariant& v : values) q.addBindValue(v);
        QVERIFY(q.exec());
        QList<QPair<qint64, int>> expected;
        while (q.next()) expected.append({q.value(0).toLongLong(), q.value(2).toInt()});
        QVERIFY(expected.size() > 14);
        QCOMPARE(sink.rows, expected);
    }

    // Through the client data set (the engines' own readers of the rows): the same rows, in
    // key order, as one statement gives them.
    void dataSetPackets_data() { sqltest::addEngineRows(); }
    void dataSetPackets() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase db = fresh.connect();
        QVERIFY(fill(db, fresh.isPostgres()));
        TSqlAppServer server(db, 300);
        server.RegisterProvider(QStringLiteral("pT"), QStringLiteral("t"), {QStringLiteral("k")});
        const bool pg = fresh.isPostgres();
        const QString sql = pg ? QStringLiteral("SELECT k, c, n FROM t WHERE c = :lo")
                               : QStringLiteral("SELECT k, c, n FROM t WHERE c >= :lo AND c < :hi");
        for (const int packet : {3, 50}) {
            TClientDataSet ds;
            ds.SetAppServer(&server);
            ds.SetProviderName(QStringLiteral("pT"));
            ds.SetPacketRecords(packet);
            server.provider(QStringLiteral("pT"))->DataRequest(QVariantList{4096, 4097, sql});
            ds.Params().ParseSQL(sql);
            ds.Params().ParamByName(QStringLiteral("lo")).Value = QStringLiteral("x");
            if (!pg) ds.Params().ParamByName(QStringLiteral("hi")).Value = QStringLiteral("y");
            ds.Open();
            QList<QPair<qint64, int>> got;
            for (; !ds.Eof(); ds.Next())
                got.append({ds.FieldByName(QStringLiteral("k"))->AsInteger(),
                            ds.FieldByName(QStringLiteral("n"))->AsInteger()});
            QCOMPARE(got, reference(db, pg, 0));
        }
    }
};

QTEST_GUILESS_MAIN(TestKeyRanges)
#include "test_KeyRanges.moc"
