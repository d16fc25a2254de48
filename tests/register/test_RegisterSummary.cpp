// The supervisor's figures through rpt1106-cli report on both engines: a register of known
// content gives the known counts per month and status, per clerk and the median days, in the
// JSON and the CSV; a span without applications gives empty figures; wrong options and dates
// are usage errors.
#include "RegisterKit.h"
#include "SummaryFixture.h"

#include "register/RegisterSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The CSV's lines without the byte-order mark, each split at its commas.
QList<QStringList> csvRows(const QByteArray& bytes) {
    // The first three bytes are dropped unchecked: they are the byte-order mark EF BB BF, which
    // the caller looks for itself. The split at commas knows no quoting, so it holds only for
    // fields without a comma in them.
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Empty lines are skipped, so a blank line between two sections of the file does not count in
    // the row indexes the test uses.
    for (const QString& line : text.split(u"\r\n"_s, Qt::SkipEmptyParts)) rows << line.split(u',');
    return rows;
}

}  // namespace

// The tests see the command from outside, by its exit code, output and error text. The expected
// rows come from SummaryFixture.h, which the summary page's test uses too, so a change there moves
// both.
class TestRegisterSummary : public QObject {
    Q_OBJECT
private slots:
    void knownRegister_data() { sqltest::addEngineRows(); }
    // The order of the steps matters. The object read first is compared again with what the viewer
    // gets, so changes made to the register in between must be undone before that.
    void knownRegister() {
        REGISTER_FRESH(e);
        QVERIFY(summaryfix::fill(e.connect(), e.isPostgres()));
        const QStringList span = {u"--db"_s,         e.where(), u"--from"_s,
                                  summaryfix::kFrom, u"--to"_s, summaryfix::kTo};

        const kit::CliResult json = kit::cli(QStringList{u"report"_s} << span << u"--json"_s);
        QVERIFY2(json.exitCode == 0, json.err.constData());
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        const QJsonArray months = o[u"months"_s].toArray();
        QCOMPARE(months.size(), summaryfix::kMonthRows.size());
        for (qsizetype i = 0; i < months.size(); ++i) {
            // An expected row is the month's caption, the four statuses in the order of
            // statuses(), then the total: 114/01, 2, 1, 4, 1, 8, where 2 + 1 + 4 + 1 = 8.
            const QStringList& want = summaryfix::kMonthRows[i];
            const QJsonObject m = months[i].toObject();
            // The JSON holds the month in its raw form; monthCaption() turns it into the form of
            // the expected rows, such as 114/01.
            QCOMPARE(rpt::reg::monthCaption(m[u"month"_s].toString()), want[0]);
            const QStringList st = rpt::reg::statuses();
            for (int k = 0; k < 4; ++k)
                QCOMPARE(QString::number(m[u"counts"_s].toObject()[st[k]].toInt()), want[k + 1]);
            QCOMPARE(QString::number(m[u"total"_s].toInt()), want[5]);
        }
        const QJsonArray clerks = o[u"clerks"_s].toArray();
        QCOMPARE(clerks.size(), summaryfix::kClerkRows.size());
        for (qsizetype i = 0; i < clerks.size(); ++i) {
            const QJsonObject c = clerks[i].toObject();
            QCOMPARE(c[u"clerk"_s].toString(), summaryfix::kClerkRows[i][0]);
            // Columns 1 and 2 are the two open statuses. The sum in column 3 (clerk_a: 1 + 2 = 3)
            // is compared in the CSV further down.
            QCOMPARE(QString::number(c[u"收件"_s].toInt()), summaryfix::kClerkRows[i][1]);
            QCOMPARE(QString::number(c[u"審查中"_s].toInt()), summaryfix::kClerkRows[i][2]);
        }
        const QJsonArray days = o[u"days"_s].toArray();
        QCOMPARE(days.size(), summaryfix::kDaysRows.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QJsonObject d = days[i].toObject();
            QCOMPARE(QString::number(d[u"decided"_s].toInt()), summaryfix::kDaysRows[i][1]);
            // The JSON gives the days as numbers and the expected rows hold text, so daysText()
            // brings them to the same form, such as 6.0 for a median of six days.
            QCOMPARE(rpt::reg::daysText(d[u"median"_s].toDouble()), summaryfix::kDaysRows[i][2]);
            QCOMPARE(rpt::reg::daysText(d[u"p90"_s].toDouble()), summaryfix::kDaysRows[i][3]);
        }
        // One application was decided before there was a status history, so its days cannot be
        // told; it is counted here, apart from the medians.
        QCOMPARE(o[u"decidedBeforeHistory"_s].toInt(), 1);
        QCOMPARE(o[u"statuses"_s].toObject()[u"核准"_s].toInt(), 6);

        // The CSV: a byte-order mark, then the same rows under their heads.
        const kit::CliResult csv =
            kit::cli(QStringList{u"report"_s} << span << u"--by"_s << u"clerk"_s << u"--csv"_s);
        QVERIFY2(csv.exitCode == 0, csv.err.constData());
        QVERIFY(csv.out.startsWith("\xEF\xBB\xBF"));
        QList<QStringList> rows = csvRows(csv.out);
        // takeFirst() also removes the head, so that what is left can be compared with the
        // expected rows as a whole.
        QCOMPARE(rows.takeFirst(), (QStringList{u"承辦人"_s, u"收件"_s, u"審查中"_s, u"合計"_s}));
        QCOMPARE(rows, summaryfix::kClerkRows);
        const kit::CliResult byMonth =
            kit::cli(QStringList{u"report"_s} << span << u"--by"_s << u"month"_s << u"--csv"_s);
        rows = csvRows(byMonth.out);
        // With blank lines skipped, row 0 is the first title, row 1 its head, 2 to 4 the three
        // months, 5 the second title, 6 its head, and 7 and 8 the two rows of days. Another month
        // in the fixture would shift what follows it.
        QCOMPARE(rows.value(0), QStringList{u"每月收件數 (依狀態)"_s});
        QCOMPARE(rows.mid(2, 3), summaryfix::kMonthRows);
        QCOMPARE(rows.value(5), QStringList{u"收件至核准／退件天數"_s});
        QCOMPARE(rows.mid(7, 2), summaryfix::kDaysRows);

        // The text form names the span and the applications left out of the days.
        const kit::CliResult text = kit::cli(QStringList{u"report"_s} << span);
        QVERIFY2(text.exitCode == 0,
                 qPrintable(QString::number(text.exitCode) + QString::fromUtf8(text.err)));
        const QString out = QString::fromUtf8(text.out);
        QVERIFY2(out.contains(u"收件日期 113/12/01 至 114/02/28"_s), text.out.constData());
        QVERIFY(out.contains(u"另有 1 件於狀態紀錄建立前已決定"_s));

        // A clerk's name with control characters reaches the terminal as escapes.
        {
            QSqlDatabase db = e.connect();
            // SET LOCAL lasts only to the end of a transaction, so the update has to be in the
            // same one.
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            // In the replica role PostgreSQL does not fire ordinary triggers, which keeps them out
            // of this direct change of the table.
            if (e.isPostgres()) QVERIFY(q.exec(u"SET LOCAL session_replication_role = replica"_s));
            QVERIFY(q.prepare(u"UPDATE application SET clerk = ? WHERE clerk = 'clerk_a'"_s));
            q.addBindValue(u"clerk_a\x1b[31m\x07"_s);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(db.commit());
        }
        const kit::CliResult byClerk =
            kit::cli(QStringList{u"report"_s} << span << u"--by"_s << u"clerk"_s);
        QCOMPARE(byClerk.exitCode, 0);
        QVERIFY2(!byClerk.out.contains('\x1b') && !byClerk.out.contains('\x07'), byClerk.out.constData());
        // Only the two control characters are replaced: ESC becomes \x1b and BEL becomes \x07,
        // while the printable [31m between them stays as it is.
        QVERIFY2(byClerk.out.contains("clerk_a\\x1b[31m\\x07"), byClerk.out.constData());
        {
            QSqlDatabase db = e.connect();
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            // Needed again, because the setting made above ended with that transaction's commit.
            if (e.isPostgres()) QVERIFY(q.exec(u"SET LOCAL session_replication_role = replica"_s));
            // In LIKE the last underscore stands for one character and the percent sign for the
            // rest, so the name with something after clerk_a matches and a plain clerk_a does not.
            // With the name restored, the viewer's report can equal the first one.
            QVERIFY(q.exec(u"UPDATE application SET clerk = 'clerk_a' WHERE clerk LIKE 'clerk_a_%'"_s));
            QVERIFY(db.commit());
        }

        // Every role may read the figures: a viewer (on PostgreSQL the server's own grants).
        const QString viewer = kit::runClerk(u"viewer"_s);
        // The password is read from standard input, hence the "pw\n" passed beside the arguments.
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, viewer, u"檢視"_s, u"--db"_s, e.where()},
                          "pw\n")
                     .exitCode,
                 0);
        const kit::CliResult asViewer =
            kit::cli({u"report"_s, u"--db"_s, e.whereAs(viewer), u"--from"_s, summaryfix::kFrom,
                      u"--to"_s, summaryfix::kTo, u"--json"_s});
        QVERIFY2(asViewer.exitCode == 0, asViewer.err.constData());
        // The whole object is compared, so a figure hidden from the viewer or altered for that
        // role would show.
        QCOMPARE(QJsonDocument::fromJson(asViewer.out).object(), o);

        // The counts are read from the summary index (on PostgreSQL where a scan of the table
        // is not allowed, so few rows do not decide the plan).
        QSqlDatabase db = e.connect();
        QSqlQuery q(db);
        // The setting belongs to this session, so the EXPLAIN statements have to run through the
        // same query's connection.
        if (e.isPostgres()) QVERIFY(q.exec(u"SET enable_seqscan = off"_s));
        for (auto figure : {rpt::reg::SummaryFigure::Received,
                            rpt::reg::SummaryFigure::OpenPerClerk}) {
            const rpt::reg::SummaryQuery sq = rpt::reg::summaryQuery(
                e.isPostgres() ? rpt::reg::Engine::Postgres : rpt::reg::Engine::Sqlite, figure,
                {summaryfix::kFrom, summaryfix::kTo});
            QString sql = sq.sql;
            // The values are written into the statement as literals, in turn, at the first
            // question mark still left. This works only while no value holds a question mark or a
            // quote: a question mark would take the next value's place.
            for (const QVariant& v : sq.values)
                sql.replace(sql.indexOf(u'?'), 1, u"'"_s + v.toString() + u"'"_s);
            QVERIFY2(q.exec((e.isPostgres() ? u"EXPLAIN "_s : u"EXPLAIN QUERY PLAN "_s) + sql),
                     qPrintable(q.lastError().text()));
            // PostgreSQL returns the plan as one text column, a line in each row; SQLite has the
            // text in the fourth column, after id, parent and an unused one.
            QString plan;
            while (q.next()) plan += q.value(e.isPostgres() ? 0 : 3).toString() + u'\n';
            QVERIFY2(plan.contains(u"application_summary"_s), qPrintable(plan));
        }

        // A span without applications: empty figures, no error.
        const kit::CliResult none = kit::cli({u"report"_s, u"--db"_s, e.where(), u"--from"_s,
                                              u"1000101"_s, u"--to"_s, u"1000131"_s, u"--json"_s});
        QVERIFY2(none.exitCode == 0, none.err.constData());
        const QJsonObject n = QJsonDocument::fromJson(none.out).object();
        QVERIFY(n[u"months"_s].toArray().isEmpty());
        QVERIFY(n[u"clerks"_s].toArray().isEmpty());
        QVERIFY(n[u"days"_s].toArray().isEmpty());
        // This was 1 for the fixture's own span, so the count follows the dates asked for and not
        // the whole register.
        QCOMPARE(n[u"decidedBeforeHistory"_s].toInt(), 0);
    }

    // Exit code 64 is what the command gives for a usage error. The rows cover options that
    // exclude each other, values that are unknown, empty or absent, and dates.
    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("json and csv") << QStringList{u"--json"_s, u"--csv"_s} << 64;
        QTest::newRow("unknown by") << QStringList{u"--by"_s, u"kind"_s} << 64;
        QTest::newRow("empty by") << QStringList{u"--by"_s, u""_s} << 64;
        // Here the option is the last argument with nothing after it; the row above passes a value
        // that is an empty string.
        QTest::newRow("by without value") << QStringList{u"--by"_s} << 64;
        QTest::newRow("unknown option") << QStringList{u"--all"_s} << 64;
        // The date itself is well formed; what is refused is that it stands without an option.
        QTest::newRow("positional") << QStringList{u"1140101"_s} << 64;
        // Six digits, where a date needs seven: three for the year and two each for month and day.
        QTest::newRow("short date") << QStringList{u"--from"_s, u"114011"_s} << 64;
        // Seven digits, but 30 February of the year 114, so checking the length alone would let it
        // pass.
        QTest::newRow("no such date") << QStringList{u"--to"_s, u"1140230"_s} << 64;
    }
    // No --db is passed, so these rows need no register. Standard output has to stay empty, so
    // that a script reading it does not take an error text for figures.
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const kit::CliResult r = kit::cli(QStringList{u"report"_s} << arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("rpt1106-cli report"), r.err.constData());
    }
};

// Only a core application is made, so no display is needed. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRegisterSummary)
#include "test_RegisterSummary.moc"
