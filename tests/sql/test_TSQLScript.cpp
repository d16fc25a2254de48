// The condition builder: its exact texts, and its bound form against the text form and against
// hostile values on both engines.
#include "SqlTestDb.h"

#include "framework/data/TSQLScript.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TParams.h"
#include "platform/data/TSqlAppServer.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <QtTest>

namespace {

// An in-memory record with one field of each kind the builder tells apart.
class Probe {
public:
    // The definitions must stand before CreateDataSet, which makes the fields from them. Append
    // then leaves a new row being edited, so a test can set a value through field() with no
    // server, Open or Post.
    Probe() {
        ds.FieldDefs().Add({QStringLiteral("NAME"), ftString, 40});
        ds.FieldDefs().Add({QStringLiteral("AMOUNT"), ftInteger});
        ds.FieldDefs().Add({QStringLiteral("BIG"), ftLargeint});
        ds.FieldDefs().Add({QStringLiteral("D"), ftDate});
        ds.FieldDefs().Add({QStringLiteral("FLAG"), ftBoolean});
        ds.FieldDefs().Add({QStringLiteral("MONEY"), ftCurrency});
        ds.CreateDataSet();
        ds.Append();
    }
    TField* field(const QString& name) { return ds.FieldByName(name); }
    TClientDataSet ds;
};

// The rows of T whose ID the statement selects.
QSet<int> ids(QSqlDatabase& db, const QString& sql, const TSQLConditions& c) {
    // The same text is parsed twice: parsed holds the statement to prepare, params holds the
    // values by name. BindValues then brings the two together, giving the values in the order of
    // the placeholders in parsed.
    const TParsedSql parsed = TParams::Parse(sql);
    TParams params;
    params.ParseSQL(sql);
    // With empty conditions this loop does nothing, so a text-form statement takes the same path
    // as a bound one.
    for (const auto& [name, value] : c.params) params.ParamByName(name).Value = value;
    QSqlQuery q(db);
    if (!q.prepare(parsed.sql)) {
        qWarning() << q.lastError().text() << parsed.sql;
        // No row has the ID -1, since the tables number theirs from 1. A statement that fails is
        // therefore never mistaken for one that selects nothing, and the warning shows the SQL as
        // it was prepared.
        return {-1};
    }
    // The values are bound by position, so their order must be that of the placeholders; a name
    // used twice would need its value twice.
    for (const QVariant& v : params.BindValues(parsed)) q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text() << parsed.sql;
        return {-1};
    }
    // A set, because the statements have no ORDER BY and the tests ask which rows were found, not
    // in what order.
    QSet<int> out;
    while (q.next()) out.insert(q.value(0).toInt());
    return out;
}

// One "ID|NAME|AMOUNT" text for each row, in ID order, so two lists taken at different moments can
// be compared directly. D and BIG are not read, so a change in those columns would not show here.
QStringList tableRows(QSqlDatabase& db) {
    QSqlQuery q(QStringLiteral("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID"), db);
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() +
                    QLatin1Char('|') + q.value(2).toString();
    return rows;
}

// The position decides the row: kNames[i] is stored with ID i + 1, and the tests work out the IDs
// they expect from that. The names are chosen to collide when a wildcard is not escaped: LIKE
// 'a_c%' would find abc, a_c, a%c and a\c (IDs 1 to 4) instead of ID 2 alone. The Chinese name in
// row 8 is made of characters whose second byte in Big5 is a backslash.
const QStringList kNames = {
    QStringLiteral("abc"),     QStringLiteral("a_c"),     QStringLiteral("a%c"),
    QStringLiteral("a\\c"),    QStringLiteral("O'Brien"), QStringLiteral("x; DROP TABLE T; --"),
    QStringLiteral("/* c */"), QStringLiteral("許功蓋"),  QStringLiteral("功\\"),
    QStringLiteral("台北"),    QStringLiteral("a"),       QStringLiteral("ab"),
};

// Beyond 32 bits: a 64-bit integer column's values.
constexpr qint64 kBig = 5000000000;

// Every column follows from the index i: ID i + 1, AMOUNT 5 times the ID, D a day later for each
// row, BIG counted up from kBig. Row 1 has 5, 2024-01-01 and 5000000000; row 12 has 60, 2024-01-12
// and 5000000011. On false the table may be missing or partly filled, so callers must stop there.
bool fillTable(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), "
                               "AMOUNT INTEGER, D DATE, BIG BIGINT)")))
        return false;
    for (int i = 0; i < kNames.size(); ++i) {
        q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?, ?)"));
        q.addBindValue(i + 1);
        q.addBindValue(kNames[i]);
        q.addBindValue((i + 1) * 5);
        q.addBindValue(QDate(2024, 1, 1).addDays(i));
        q.addBindValue(kBig + i);
        if (!q.exec()) return false;
    }
    return true;
}

}  // namespace

// The first tests compare the builder's output as text and need no database. The later ones run
// the bound form and compare the rows it selects with those of the text form, or with rows worked
// out in C++.
class TestTSQLScript : public QObject {
    Q_OBJECT

private slots:
    // The two enumerations travel as int and are cast back in texts(). An empty condition means
    // that the builder must give nothing for that row, neither as text nor bound.
    void texts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("link");  // GetLinkCondition("COL", field)

        QTest::newRow("chinese like") << "NAME" << QVariant(QStringLiteral("台")) << int(soAND)
                                      << int(scLIKE) << QString() << " AND NAME LIKE '台%'"
                                      << " AND COL LIKE '台%'";
        // The quote inside the value is doubled, so the SQL literal still ends where the value
        // ends.
        QTest::newRow("quote doubled") << "NAME" << QVariant(QStringLiteral("O'B")) << int(soAND)
                                       << int(scEqual) << QString() << " AND NAME = 'O''B'"
                                       << " AND COL = 'O''B'";
        // A number has no prefix to search for, so LIKE on an integer field turns into "=", and
        // the value stands without quotes or a percent sign.
        QTest::newRow("integer like is =") << "AMOUNT" << QVariant(7) << int(soAND) << int(scLIKE)
                                           << QString() << " AND AMOUNT = 7"
                                           << " AND COL = 7";
        QTest::newRow("integer >= 10") << "AMOUNT" << QVariant(10) << int(soAND) << int(scBigEqual)
                                       << QString() << " AND AMOUNT >= 10"
                                       << " AND COL >= 10";
        // 5000000003 does not fit in 32 bits, so a value that passed through an int on its way
        // would come out as another number.
        QTest::newRow("64-bit integer") << "BIG" << QVariant(kBig + 3) << int(soAND)
                                        << int(scBig) << QString() << " AND BIG > 5000000003"
                                        << " AND COL > 5000000003";
        QTest::newRow("or <") << "AMOUNT" << QVariant(3) << int(soOR) << int(scSmall) << QString()
                              << " OR AMOUNT < 3"
                              << " OR COL < 3";
        // Boolean and currency fields give no condition at all, even with a value set and a plain
        // "=" asked for.
        QTest::newRow("boolean") << "FLAG" << QVariant(true) << int(soAND) << int(scEqual)
                                 << QString() << QString() << QString();
        QTest::newRow("currency") << "MONEY" << QVariant(1.5) << int(soAND) << int(scEqual)
                                  << QString() << QString() << QString();
        // The value and the command would make a valid condition; soIgnore alone suppresses it.
        QTest::newRow("ignore") << "NAME" << QVariant(QStringLiteral("x")) << int(soIgnore)
                                << int(scEqual) << QString() << QString() << QString();
        // The two texts differ for an empty value: the condition is left out, while the link
        // condition is still written and compares with an empty literal.
        QTest::newRow("empty text") << "NAME" << QVariant() << int(soAND) << int(scEqual)
                                    << QString() << QString() << " AND COL = ''";
        // The link text for a number without a value holds two double quotes, where the empty text
        // above has two single ones.
        QTest::newRow("null number") << "AMOUNT" << QVariant() << int(soAND) << int(scEqual)
                                     << QString() << QString() << " AND COL = \"\"";
        // An origin takes the place of the field's name in the condition. The link condition uses
        // the column name it is given, so the origin does not appear there.
        QTest::newRow("origin") << "NAME" << QVariant(QStringLiteral("a")) << int(soAND)
                                << int(scSmallEqual) << "T.NAME"
                                << " AND T.NAME <= 'a'"
                                << " AND COL <= 'a'";
    }
    void texts() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, operation);
        QFETCH(int, command);
        QFETCH(QString, origin);
        QFETCH(QString, condition);
        QFETCH(QString, link);
        Probe p;
        TField* f = p.field(field);
        // Set for all rows, also when it is empty; the rows without an origin show that the
        // builder then falls back to the field's name.
        f->SetOrigin(origin);
        f->SetValue(value);
        TSQLScript s;
        // The defaults are checked before the setters change them. Later tests rely on soAND,
        // since they set just the command and put the condition behind a WHERE.
        QCOMPARE(s.Operation(), soAND);
        QCOMPARE(s.Command(), scLIKE);
        s.setOperation(TSQLOperation(operation));
        s.setCommand(TSQLComm(command));
        QCOMPARE(s.GetCondition(f), condition);
        QCOMPARE(s.GetLinkCondition(QStringLiteral("COL"), f), link);
        // A missing field and an empty column name give an empty text, so a caller may append the
        // result without asking first.
        QCOMPARE(s.GetCondition(nullptr), QString());
        QCOMPARE(s.GetLinkCondition(QString(), f), QString());
        // The bound form exists exactly where the text form does, with one placeholder.
        TSQLConditions c;
        // The return value tells whether anything was added. Lines and textLines must grow
        // together, because they are two forms of the same conditions and are read by the same
        // index.
        QCOMPARE(s.AddCondition(f, c), !condition.isEmpty());
        QCOMPARE(c.lines.size(), c.textLines.size());
        if (!condition.isEmpty()) {
            QCOMPARE(c.textLines.first(), condition);
            QVERIFY(c.lines.first().contains(QLatin1String(":qc1")));
            // A quote in the bound line would mean that a value was written into the SQL. The one
            // exception is the ESCAPE clause, whose quotes belong to the statement itself.
            QVERIFY(!c.lines.first().contains(QLatin1Char('\'')) ||
                    c.lines.first().endsWith(QLatin1String("ESCAPE '\\'")));
        }
    }

    // A calculated field has no column in the table, so a condition on it could not be run by the
    // engine.
    void calculatedFieldGivesNothing() {
        TClientDataSet ds;
        ds.FieldDefs().Add({QStringLiteral("NAME"), ftString, 40});
        TField* calc = ds.AddField(QStringLiteral("SHOWN"), ftString, 10, fkCalculated);
        ds.AddField(QStringLiteral("NAME"), ftString, 40);
        ds.CreateDataSet();
        TSQLScript s;
        QCOMPARE(s.GetCondition(calc), QString());
    }

    // Ordinary values: the bound form finds the rows the text form finds.
    void boundMatchesText_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("command");
        // Worked out on the rows of fillTable: "amount >= 30" selects IDs 6 to 12, "amount like
        // 10" ID 2, "amount < 20" IDs 1 to 3, and "64-bit >" the two rows above 5000000009, IDs 11
        // and 12.
        const QList<std::tuple<const char*, const char*, QVariant, int>> probes = {
            {"like a", "NAME", QStringLiteral("a"), scLIKE},
            {"like ab", "NAME", QStringLiteral("ab"), scLIKE},
            {"= abc", "NAME", QStringLiteral("abc"), scEqual},
            {"> ab", "NAME", QStringLiteral("ab"), scBig},
            {"amount >= 30", "AMOUNT", 30, scBigEqual},
            {"amount like 10", "AMOUNT", 10, scLIKE},
            {"amount < 20", "AMOUNT", 20, scSmall},
            {"64-bit >", "BIG", kBig + 9, scBig},
            {"64-bit like", "BIG", kBig + 2, scLIKE},
            {"chinese like", "NAME", QStringLiteral("台"), scLIKE},
        };
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (const auto& [tag, field, value, command] : probes)
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(tag)))
                    << engine << QString::fromLatin1(field) << value << command;
    }
    void boundMatchesText() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, command);
        QSqlDatabase db = fresh.connect();
        QVERIFY(fillTable(db));
        Probe p;
        p.field(field)->SetValue(value);
        TSQLScript s;
        s.setCommand(TSQLComm(command));
        TSQLConditions c;
        QVERIFY(s.AddCondition(p.field(field), c));
        // A condition begins with its own AND, so it needs something to follow; 1=1 is true for
        // all rows and changes nothing in the result.
        const QString base = QStringLiteral("SELECT ID FROM T WHERE 1=1");
        const QSet<int> byText = ids(db, base + c.textLines.first(), TSQLConditions());
        const QSet<int> byBound = ids(db, base + c.lines.first(), c);
        // The text form is the measure here, so it must have run. Were both statements to fail,
        // both sets would be {-1} and the comparison below would pass.
        QVERIFY(!byText.contains(-1));
        QCOMPARE(byBound, byText);
        // Two empty sets would be equal too, so a probe that finds nothing proves nothing.
        QVERIFY(!byBound.isEmpty());
    }

    // Date, time and date-and-time fields compare by value in the bound form (LIKE as "="),
    // against values however they were written: bound through QtSql, sent by the client data
    // set, or typed as SQL text (on SQLite with a blank or a "T" between date and time). The
    // text form stays the quoted one. Read through the client data set on both engines.
    void datesCompareByValue_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("expected");
        // The IDs come in groups of three, before, at and after the value looked for. "At" is
        // therefore 2, 5, 8, "before" 1, 4, 7 and "after" 3, 6, 9, whichever way the group was
        // written. An ID missing from a result tells which way of writing did not compare.
        const QList<std::tuple<const char*, int, QList<int>>> probes = {
            {"D", scLIKE, {2, 5, 8}},  {"D", scEqual, {2, 5, 8}},     {"D", scBigEqual, {2, 3, 5, 6, 8, 9}},
            {"D", scSmall, {1, 4, 7}}, {"TS", scLIKE, {2, 5, 8}},     {"TS", scBig, {3, 6, 9}},
            {"TM", scEqual, {2, 5, 8}}, {"TM", scSmallEqual, {1, 2, 4, 5, 7, 8}},
        };
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (const auto& [field, command, expected] : probes)
                QTest::addRow("%s %s %s", qPrintable(engine), field,
                              qPrintable(TSQLScript::CommandText(TSQLComm(command)).trimmed()))
                    << engine << QString::fromLatin1(field) << command << expected;
    }
    void datesCompareByValue() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, field);
        QFETCH(int, command);
        QFETCH(QList<int>, expected);
        QSqlDatabase db = fresh.connect();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, D DATE, "
                                      "TS TIMESTAMP, TM TIME)")));
        // Rows 1-3 bound through QtSql, 4-6 typed as SQL, 7-9 sent by the client data set (on
        // SQLite in the framework's text, "2024/03/01"): each a day, a moment and a time
        // before, at and after the one looked for.
        const QDate day(2024, 3, 1);
        const QTime at(10, 30, 15);  // the framework's text of a time has no milliseconds
        // step is -1, 0 or 1 by the row's place in its group. Row 4 gives (4 - 1) % 3 - 1 = -1, so
        // 2024-02-29 and 10:29:15; row 5 gives the day and time themselves; row 9 gives 2024-03-02
        // and 10:31:15. The moments differ by a minute within one day, so a comparison by date
        // alone would not tell them apart.
        const auto valuesOf = [&](int i) {
            const int step = (i - 1) % 3 - 1;
            return std::tuple{day.addDays(step), QDateTime(day, at).addSecs(step * 60),
                              at.addSecs(step * 60)};
        };
        for (int i = 1; i <= 3; ++i) {
            const auto [d, ts, tm] = valuesOf(i);
            q.prepare(QStringLiteral("INSERT INTO W VALUES (?, ?, ?, ?)"));
            for (const QVariant& v : QVariantList{i, d, ts, tm}) q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        for (int i = 4; i <= 6; ++i) {
            const auto [d, ts, tm] = valuesOf(i);
            // The number is put in first, then the three texts in a single call, so nothing inside
            // an inserted text is taken for a place marker.
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO W VALUES (%1, '%2', '%3', '%4')")
                                .arg(i)
                                .arg(d.toString(Qt::ISODate),
                                     ts.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     tm.toString(QStringLiteral("HH:mm:ss.zzz")))),
                     qPrintable(q.lastError().text()));
        }
        TSqlAppServer server(db);
        server.RegisterProvider(QStringLiteral("pW"), QStringLiteral("W"), {QStringLiteral("ID")});
        {
            TClientDataSet w;
            w.FieldDefs().Add({QStringLiteral("ID"), ftInteger});
            w.FieldDefs().Add({QStringLiteral("D"), ftDate});
            w.FieldDefs().Add({QStringLiteral("TS"), ftDateTime});
            w.FieldDefs().Add({QStringLiteral("TM"), ftTime});
            w.SetAppServer(&server);
            w.SetProviderName(QStringLiteral("pW"));
            // The statement selects no rows, so w opens empty and its log holds nothing but the
            // three rows appended below.
            server.provider(QStringLiteral("pW"))
                ->DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM W WHERE 1=0")});
            w.Open();
            for (int i = 7; i <= 9; ++i) {
                const auto [d, ts, tm] = valuesOf(i);
                w.Append();
                w.FieldByName(QStringLiteral("ID"))->SetValue(i);
                w.FieldByName(QStringLiteral("D"))->SetValue(d);
                w.FieldByName(QStringLiteral("TS"))->SetValue(ts);
                w.FieldByName(QStringLiteral("TM"))->SetValue(tm);
                w.Post();
            }
            // -1 sets no limit on errors, and the result counts the refused rows; 0 means that
            // rows 7 to 9 are all in the table.
            QCOMPARE(w.ApplyUpdates(-1), 0);
        }
        // The value looked for, in a field of its kind; the rows the query selects.
        Probe p;
        // A data set of its own, because Probe has no date-and-time field and no time field.
        TClientDataSet typed;
        typed.FieldDefs().Add({QStringLiteral("D"), ftDate});
        typed.FieldDefs().Add({QStringLiteral("TS"), ftDateTime});
        typed.FieldDefs().Add({QStringLiteral("TM"), ftTime});
        typed.CreateDataSet();
        typed.Append();
        // Row 2 is the middle one of its group, so this is exactly the day, moment and time that
        // rows 2, 5 and 8 hold.
        const auto [d, ts, tm] = valuesOf(2);
        typed.FieldByName(QStringLiteral("D"))->SetValue(d);
        typed.FieldByName(QStringLiteral("TS"))->SetValue(ts);
        typed.FieldByName(QStringLiteral("TM"))->SetValue(tm);
        TSQLScript s;
        s.setCommand(TSQLComm(command));
        TSQLConditions c;
        // This must be set before AddCondition, which is handed nothing else that names the
        // engine.
        c.engine = TSqlEngine(db).kind();  // as the data core sets it
        QVERIFY(s.AddCondition(typed.FieldByName(field), c));
        QVERIFY(c.textLines.first().contains(u'\''));  // the text form: quoted, for display
        const QString sql = QStringLiteral("SELECT ID FROM W WHERE 1=1") + c.lines.first();
        TClientDataSet found;
        found.SetAppServer(&server);
        found.SetProviderName(QStringLiteral("pW"));
        server.provider(QStringLiteral("pW"))->DataRequest(QVariantList{4096, 4097, sql});
        // ParseSQL creates the parameters from the names in the statement. It has to run before
        // the loop fills them by name, and both before Open, which sends them.
        found.Params().ParseSQL(sql);
        for (const auto& [name, value] : c.params) found.Params().ParamByName(name).Value = value;
        found.Open();
        QList<int> ids;
        for (found.First(); !found.Eof(); found.Next())
            ids << found.FieldByName(QStringLiteral("ID"))->AsInteger();
        // The statement has no ORDER BY, so the order is the engine's choice. A list rather than a
        // set also lets a row that was found twice show up.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, expected);
    }

    // Hostile values: the bound form finds exactly the rows that match and changes nothing.
    void hostileValues_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("command");
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres}) {
            for (int i = 0; i < kNames.size(); ++i) {
                for (int command : {int(scLIKE), int(scEqual)})
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1 %2 %3")
                            .arg(engine)
                            .arg(command == scLIKE ? QStringLiteral("like") : QStringLiteral("="))
                            .arg(i)))
                        << engine << kNames[i] << command;
            }
            // No name begins with this text, so nothing may be found; if its quote closed the
            // literal, the OR would select the whole table.
            QTest::newRow(qPrintable(engine + QStringLiteral(" like quote-or")))
                << engine << QStringLiteral("' OR '1'='1") << int(scLIKE);
            // Where a backslash escaped the quote doubled after it, the literal would end early
            // and the DELETE would run, which the second reading of the table would show.
            QTest::newRow(qPrintable(engine + QStringLiteral(" = backslash-quote")))
                << engine << QStringLiteral("\\'; DELETE FROM T; --") << int(scEqual);
            // As wildcards, the percent sign and the underscore would each match all twelve names.
            // As text they begin none of them, so the expected set is empty.
            QTest::newRow(qPrintable(engine + QStringLiteral(" like percent")))
                << engine << QStringLiteral("%") << int(scLIKE);
            QTest::newRow(qPrintable(engine + QStringLiteral(" like underscore")))
                << engine << QStringLiteral("_") << int(scLIKE);
        }
    }
    void hostileValues() {
        SQLTEST_FRESH(fresh);
        QFETCH(QString, value);
        QFETCH(int, command);
        QSqlDatabase db = fresh.connect();
        QVERIFY(fillTable(db));
        const QStringList before = tableRows(db);
        Probe p;
        p.field(QStringLiteral("NAME"))->SetValue(value);
        TSQLScript s;
        s.setCommand(TSQLComm(command));
        TSQLConditions c;
        QVERIFY(s.AddCondition(p.field(QStringLiteral("NAME")), c));
        // A value of one or two characters can occur in the statement's own words by chance, so
        // just the longer ones are looked for in the SQL.
        QVERIFY(value.size() < 3 || !c.lines.first().contains(value));
        const QSet<int> found =
            ids(db, QStringLiteral("SELECT ID FROM T WHERE 1=1") + c.lines.first(), c);
        QSet<int> expected;
        // The expectation is made without SQL: LIKE means "begins with", "=" means the same text.
        // For "a" with LIKE that is IDs 1 to 4, 11 and 12.
        for (int i = 0; i < kNames.size(); ++i)
            if (command == scLIKE ? kNames[i].startsWith(value) : kNames[i] == value)
                expected.insert(i + 1);
        QCOMPARE(found, expected);
        QCOMPARE(tableRows(db), before);
    }

    // A prefix bound as a range finds exactly the texts that begin with it where text compares
    // by code point (SQLite), at the edges of the code space too, and is no LIKE (which SQLite
    // would plan again for each prefix).
    void prefixAsRange_data() {
        QTest::addColumn<QString>("prefix");
        // Makes a text of one code point. Those above U+FFFF become two UTF-16 units, which a
        // single QChar could not hold.
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        QTest::newRow("latin") << QStringLiteral("ab");
        QTest::newRow("wildcards are text") << QStringLiteral("a_");
        QTest::newRow("percent") << QStringLiteral("%");
        QTest::newRow("chinese") << QStringLiteral("台");
        // The code points after U+D7FF are surrogates and no characters, so the next possible one
        // is U+E000. The name "a" with U+E000 lies just outside the range and must not be found.
        QTest::newRow("before surrogates") << QString(QStringLiteral("a") + u(0xD7FF));
        QTest::newRow("last of the plane") << QString(QStringLiteral("a") + u(0xFFFF));
        // U+10FFFF has no successor, so the end of the range has to come from the character before
        // it: the first text after all those with this prefix is "ac", which is in the table and
        // must stay out.
        QTest::newRow("ends in the last point") << QString(QStringLiteral("ab") + u(0x10FFFF));
        // Here no character is left to raise, so no text can serve as an upper end. Rows 15 and 16
        // must still be found.
        QTest::newRow("only the last point") << u(0x10FFFF);
        QTest::newRow("quote") << QStringLiteral("O'");
    }
    void prefixAsRange() {
        QFETCH(QString, prefix);
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        const QStringList names = {
            QStringLiteral("ab"), QString(QStringLiteral("ab") + u(0x10FFFF)),
            QString(QStringLiteral("ab") + u(0x10FFFF) + QStringLiteral("c")),
            QStringLiteral("ac"), QStringLiteral("a_c"), QStringLiteral("abc"),
            QString(QStringLiteral("a") + u(0xD7FF) + QStringLiteral("z")),
            QString(QStringLiteral("a") + u(0xE000)), QString(QStringLiteral("a") + u(0xFFFF)),
            QString(QStringLiteral("a") + u(0x10000)), QStringLiteral("%x"), QStringLiteral("台北"),
            QStringLiteral("台"), QStringLiteral("叱"), u(0x10FFFF),
            QString(u(0x10FFFF) + u(0x10FFFF)), QStringLiteral("O'Brien"), QStringLiteral("b")};
        // The range depends on comparison by code point, so this test has no engine column and
        // opens a SQLite connection of its own. The in-memory database belongs to that connection
        // alone, and ids() must be given the same one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("prefix_range"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            // NAME has no collation of its own, so SQLite compares the bytes of the text, and in
            // UTF-8 their order is that of the code points.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)")));
            for (int i = 0; i < names.size(); ++i) {
                q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?)"));
                q.addBindValue(i + 1);
                q.addBindValue(names[i]);
                QVERIFY(q.exec());
            }
            Probe p;
            p.field(QStringLiteral("NAME"))->SetValue(prefix);
            TSQLScript s;
            // Must be set before AddCondition. It changes the bound form alone; the text form
            // keeps its LIKE, as the two checks below show.
            s.setPrefixAsRange(true);
            TSQLConditions c;
            QVERIFY(s.AddCondition(p.field(QStringLiteral("NAME")), c));
            QVERIFY(!c.lines.first().contains(QStringLiteral("LIKE")));
            QVERIFY(c.textLines.first().contains(QStringLiteral("LIKE")));
            QSet<int> expected;
            for (int i = 0; i < names.size(); ++i)
                if (names[i].startsWith(prefix)) expected.insert(i + 1);
            QCOMPARE(ids(db, QStringLiteral("SELECT ID FROM T WHERE 1=1") + c.lines.first(), c),
                     expected);
        }
        db.close();
        // The block above has already ended the query. Dropping this last handle as well lets
        // removeDatabase take the connection away without Qt warning that it is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("prefix_range"));
    }
};

QTEST_GUILESS_MAIN(TestTSQLScript)
#include "test_TSQLScript.moc"
