// The register's store of one application through the data cores, on both engines: a file
// whose detail row the engine refuses is registered not at all, and the next file's commit
// carries nothing of it.
#include "RegisterKit.h"

#include "register/RegisterTables.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int count(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class TestRegisterStore : public QObject {
    Q_OBJECT

private slots:
    void refusedDetailLeavesNothing_data() { sqltest::addEngineRows(); }
    void refusedDetailLeavesNothing() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        const QString first = kit::writeGenerated(tmp.path(), 1);
        const QString second = kit::writeGenerated(tmp.path(), 2);
        // The engine refuses the first file's certificate row (number "C10"), after its
        // application row and its factories went in.
        const QString table = rpt::reg::detailTable(rpt::ListId::Certificates).table;
        const QString column = rpt::reg::detailTable(rpt::ListId::Certificates).columns[1];
        QSqlDatabase db = e.connect();
        QSqlQuery q(db);
        if (e.isPostgres()) {
            QVERIFY2(q.exec(u"CREATE FUNCTION refuse_c10() RETURNS trigger LANGUAGE plpgsql AS "
                            u"$$ BEGIN IF NEW.%1 = 'C10' THEN RAISE EXCEPTION 'refused'; END IF; "
                            u"RETURN NEW; END $$"_s.arg(column)),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(u"CREATE TRIGGER refuse_c10 BEFORE INSERT ON %1 FOR EACH ROW "
                            u"EXECUTE FUNCTION refuse_c10()"_s.arg(table)),
                     qPrintable(q.lastError().text()));
        } else {
            QVERIFY2(q.exec(u"CREATE TRIGGER refuse_c10 BEFORE INSERT ON %1 WHEN NEW.%2 = 'C10' "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s.arg(table, column)),
                     qPrintable(q.lastError().text()));
        }
        const kit::CliResult r =
            kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, first, second});
        QList<QJsonObject> lines;
        for (const QByteArray& l : r.out.split('\n'))
            if (!l.trimmed().isEmpty()) lines << QJsonDocument::fromJson(l).object();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].value(u"result"_s).toString(), u"refused"_s);
        QCOMPARE(lines[1].value(u"result"_s).toString(), u"registered"_s);
        const qint64 number = lines[1].value(u"number"_s).toInteger();
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM application"_s), 1);
        // Every detail row belongs to the second file; none of the first's came along.
        for (const rpt::reg::DetailTable& d : rpt::reg::detailTables())
            QCOMPARE(count(db, u"SELECT COUNT(*) FROM %1 WHERE regnum <> %2"_s.arg(d.table)
                                   .arg(number)),
                     0);
        const rpt::reg::DetailTable& factories = rpt::reg::detailTable(rpt::ListId::Factories);
        QCOMPARE(count(db, u"SELECT COUNT(*) FROM %1"_s.arg(factories.table)), 3);
    }
};

QTEST_GUILESS_MAIN(TestRegisterStore)
#include "test_RegisterStore.moc"
