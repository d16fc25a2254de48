// The condition builder: its exact texts, and its bound form against the text form and against
// hostile values on both engines.
#include "SqlTestDb.h"

#include "framework/data/TSQLScript.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TParams.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <QtTest>

namespace {

// An in-memory record with one field of each kind the builder tells apart.
class Probe {
public:
    // Append leaves a new record open and unposted, so the tests can call SetValue on any field at
    // once. A field nobody sets stays empty.
    Probe() {
        ds.FieldDefs().Add({QStringLiteral("NAME"), ftString, 40});
        ds.FieldDefs().Add({QStringLiteral("AMOUNT"), ftInteger});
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
    // The same text is parsed twice: parsed holds the statement the driver is given, params the
    // named values. BindValues brings the two together, so both must come from the same sql.
    const TParsedSql parsed = TParams::Parse(sql);
    TParams params;
    params.ParseSQL(sql);
    // For the text form the caller passes an empty TSQLConditions, so this loop does nothing and
    // the statement runs with its literals as written.
    for (const auto& [name, value] : c.params) params.ParamByName(name).Value = value;
    QSqlQuery q(db);
    if (!q.prepare(parsed.sql)) {
        qWarning() << q.lastError().text() << parsed.sql;
        // Row IDs start at 1, so -1 marks a statement that failed and cannot be mistaken for a row
        // or for an empty result.
        return {-1};
    }
    // addBindValue binds by position, so the values must come in the order of the placeholders in
    // parsed.sql.
    for (const QVariant& v : params.BindValues(parsed)) q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text() << parsed.sql;
        return {-1};
    }
    // A set, because the statements have no ORDER BY and only which rows were found matters, not
    // their order.
    QSet<int> out;
    while (q.next()) out.insert(q.value(0).toInt());
    return out;
}

// ORDER BY makes two readings comparable as lists. If T were gone, the query would fail and the
// list come back empty, which differs from any reading of the filled table.
QStringList tableRows(QSqlDatabase& db) {
    QSqlQuery q(QStringLiteral("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID"), db);
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() +
                    QLatin1Char('|') + q.value(2).toString();
    return rows;
}

// The place in the list decides the row: kNames[i] gets ID i + 1, and the expected sets are worked
// out from that. The first four differ only in their middle character, so an unescaped pattern
// a_c% would find all of them instead of ID 2 alone. The characters of 許功蓋 are known for ending in
// the backslash byte in Big5. No two names differ only in case, so an engine's case rule for LIKE
// does not affect the results.
const QStringList kNames = {
    QStringLiteral("abc"),     QStringLiteral("a_c"),     QStringLiteral("a%c"),
    QStringLiteral("a\\c"),    QStringLiteral("O'Brien"), QStringLiteral("x; DROP TABLE T; --"),
    QStringLiteral("/* c */"), QStringLiteral("許功蓋"),  QStringLiteral("功\\"),
    QStringLiteral("台北"),    QStringLiteral("a"),       QStringLiteral("ab"),
};

// Creates T and gives each name one row: the amounts run 5, 10, up to 60 and the dates from 1
// January 2024, a day apart. It stops with false at the first failure, so callers check the result
// before using the table.
bool fillTable(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), "
                               "AMOUNT INTEGER, D DATE)")))
        return false;
    for (int i = 0; i < kNames.size(); ++i) {
        q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?)"));
        q.addBindValue(i + 1);
        // Bound, not written into the statement, so that quotes, backslashes and comment signs are
        // stored exactly as they stand in kNames.
        q.addBindValue(kNames[i]);
        q.addBindValue((i + 1) * 5);
        q.addBindValue(QDate(2024, 1, 1).addDays(i));
        if (!q.exec()) return false;
    }
    return true;
}

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The text tests
// need no database, the bound form is run on both engines, and the prefix range on an in-memory
// SQLite database only.
class TestTSQLScript : public QObject {
    Q_OBJECT

private slots:
    // An empty condition means that the builder gives nothing for the field, and texts() then also
    // expects AddCondition to refuse it. The link has its own column because it can give a text
    // where the condition is empty.
    void texts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("link");  // GetLinkCondition("COL", field)

        // LIKE is a search by prefix: the wildcard is added at the end only.
        QTest::newRow("chinese like") << "NAME" << QVariant(QStringLiteral("台")) << int(soAND)
                                      << int(scLIKE) << QString() << " AND NAME LIKE '台%'"
                                      << " AND COL LIKE '台%'";
        QTest::newRow("quote doubled") << "NAME" << QVariant(QStringLiteral("O'B")) << int(soAND)
                                       << int(scEqual) << QString() << " AND NAME = 'O''B'"
                                       << " AND COL = 'O''B'";
        // A number has no prefix search, so LIKE turns into = and the value stands without quotes.
        QTest::newRow("integer like is =") << "AMOUNT" << QVariant(7) << int(soAND) << int(scLIKE)
                                           << QString() << " AND AMOUNT = 7"
                                           << " AND COL = 7";
        QTest::newRow("integer >= 10") << "AMOUNT" << QVariant(10) << int(soAND) << int(scBigEqual)
                                       << QString() << " AND AMOUNT >= 10"
                                       << " AND COL >= 10";
        QTest::newRow("or <") << "AMOUNT" << QVariant(3) << int(soOR) << int(scSmall) << QString()
                              << " OR AMOUNT < 3"
                              << " OR COL < 3";
        // Boolean and currency fields give no text in either form, even though a value is set.
        QTest::newRow("boolean") << "FLAG" << QVariant(true) << int(soAND) << int(scEqual)
                                 << QString() << QString() << QString();
        QTest::newRow("currency") << "MONEY" << QVariant(1.5) << int(soAND) << int(scEqual)
                                  << QString() << QString() << QString();
        // soIgnore switches the condition off whatever the field holds.
        QTest::newRow("ignore") << "NAME" << QVariant(QStringLiteral("x")) << int(soIgnore)
                                << int(scEqual) << QString() << QString() << QString();
        // A field without a value adds no condition, but the link still compares its column, with
        // an empty literal that depends on the kind of field.
        QTest::newRow("empty text") << "NAME" << QVariant() << int(soAND) << int(scEqual)
                                    << QString() << QString() << " AND COL = ''";
        QTest::newRow("null number") << "AMOUNT" << QVariant() << int(soAND) << int(scEqual)
                                     << QString() << QString() << " AND COL = \"\"";
        // The origin takes the place of the field's name in the condition. The link keeps the
        // column name it was called with.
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
        // Set before any text is built. With an empty origin the condition uses the field's own
        // name, as the other rows show.
        f->SetOrigin(origin);
        f->SetValue(value);
        TSQLScript s;
        // The defaults are checked before they are changed because later tests rely on them:
        // boundMatchesText and hostileValues set only the command, and prefixAsRange sets neither.
        QCOMPARE(s.Operation(), soAND);
        QCOMPARE(s.Command(), scLIKE);
        s.setOperation(TSQLOperation(operation));
        s.setCommand(TSQLComm(command));
        QCOMPARE(s.GetCondition(f), condition);
        QCOMPARE(s.GetLinkCondition(QStringLiteral("COL"), f), link);
        // A missing field or an empty column name gives an empty text, not an error.
        QCOMPARE(s.GetCondition(nullptr), QString());
        QCOMPARE(s.GetLinkCondition(QString(), f), QString());
        // The bound form exists exactly where the text form does, with one placeholder.
        TSQLConditions c;
        QCOMPARE(s.AddCondition(f, c), !condition.isEmpty());
        // Both lists grow together: a refused field leaves both empty, an accepted one adds a line
        // to each.
        QCOMPARE(c.lines.size(), c.textLines.size());
        if (!condition.isEmpty()) {
            QCOMPARE(c.textLines.first(), condition);
            QVERIFY(c.lines.first().contains(QLatin1String(":qc1")));
            // A quote in the bound line could mean that the value was written into it. The one
            // quote allowed belongs to the ESCAPE clause that closes a LIKE.
            QVERIFY(!c.lines.first().contains(QLatin1Char('\'')) ||
                    c.lines.first().endsWith(QLatin1String("ESCAPE '\\'")));
        }
    }

    // The field is made with fkCalculated, so it has no column that a WHERE clause could name.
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
        // The values hold no wildcard, quote or backslash, so the text form can serve as the
        // measure. Each must find at least one row: "amount >= 30" finds IDs 6 to 12, "amount like
        // 10" only ID 2.
        const QList<std::tuple<const char*, const char*, QVariant, int>> probes = {
            {"like a", "NAME", QStringLiteral("a"), scLIKE},
            {"like ab", "NAME", QStringLiteral("ab"), scLIKE},
            {"= abc", "NAME", QStringLiteral("abc"), scEqual},
            {"> ab", "NAME", QStringLiteral("ab"), scBig},
            {"amount >= 30", "AMOUNT", 30, scBigEqual},
            {"amount like 10", "AMOUNT", 10, scLIKE},
            {"amount < 20", "AMOUNT", 20, scSmall},
            {"chinese like", "NAME", QStringLiteral("台"), scLIKE},
        };
        // The engine is part of the row's name, so the same probe has a distinct name on each
        // engine.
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
        // Each condition begins with its own AND, so it needs something true before it; 1=1 lets
        // it be appended as it is.
        const QString base = QStringLiteral("SELECT ID FROM T WHERE 1=1");
        const QSet<int> byText = ids(db, base + c.textLines.first(), TSQLConditions());
        const QSet<int> byBound = ids(db, base + c.lines.first(), c);
        // Had both statements failed, both sets would be {-1} and compare equal. This check rules
        // that out.
        QVERIFY(!byText.contains(-1));
        QCOMPARE(byBound, byText);
        // Two empty sets would also be equal and prove nothing.
        QVERIFY(!byBound.isEmpty());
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
            // No name begins with this text, so no row is expected; written unescaped into the
            // statement, its OR could let every row through.
            QTest::newRow(qPrintable(engine + QStringLiteral(" like quote-or")))
                << engine << QStringLiteral("' OR '1'='1") << int(scLIKE);
            QTest::newRow(qPrintable(engine + QStringLiteral(" = backslash-quote")))
                << engine << QStringLiteral("\\'; DELETE FROM T; --") << int(scEqual);
            // No name begins with % or, in the next row, with _. Taken as wildcards, either would
            // match all the names, so the expected empty set shows that they are escaped.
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
        // Read after filling and before the search, so that a later difference can only come from
        // the search.
        const QStringList before = tableRows(db);
        Probe p;
        p.field(QStringLiteral("NAME"))->SetValue(value);
        TSQLScript s;
        s.setCommand(TSQLComm(command));
        TSQLConditions c;
        QVERIFY(s.AddCondition(p.field(QStringLiteral("NAME")), c));
        // The value must travel as a parameter and not appear in the SQL. Texts under three
        // characters are let off, since they could occur in the condition's own words by chance.
        QVERIFY(value.size() < 3 || !c.lines.first().contains(value));
        const QSet<int> found =
            ids(db, QStringLiteral("SELECT ID FROM T WHERE 1=1") + c.lines.first(), c);
        QSet<int> expected;
        // The expected rows are worked out without SQL. For LIKE with "a" they are IDs 1 to 4, 11
        // and 12; for LIKE with "a_c" only ID 2.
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
        // Takes a whole code point, since those above U+FFFF need two UTF-16 units and do not fit
        // in one QChar.
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        QTest::newRow("latin") << QStringLiteral("ab");
        QTest::newRow("wildcards are text") << QStringLiteral("a_");
        QTest::newRow("percent") << QStringLiteral("%");
        QTest::newRow("chinese") << QStringLiteral("台");
        // The code point after U+D7FF is a surrogate and no character; the next usable one is
        // U+E000. The names hold "a" with each of the two, and only the first may be found.
        QTest::newRow("before surrogates") << QString(QStringLiteral("a") + u(0xD7FF));
        // U+10000 follows U+FFFF by code point, but in UTF-16 units it sorts before it. A range
        // built or compared by units would go wrong here.
        QTest::newRow("last of the plane") << QString(QStringLiteral("a") + u(0xFFFF));
        // Nothing follows U+10FFFF, so an upper bound has to come from the character before it:
        // "ac" for this prefix. The names include "ac", which must stay out.
        QTest::newRow("ends in the last point") << QString(QStringLiteral("ab") + u(0x10FFFF));
        // Here no earlier character can be raised, so no text can serve as an upper bound.
        QTest::newRow("only the last point") << u(0x10FFFF);
        QTest::newRow("quote") << QStringLiteral("O'");
    }
    void prefixAsRange() {
        QFETCH(QString, prefix);
        const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        // Each prefix has near misses here: 叱 is the code point right after 台, and "ac" comes
        // right after everything that begins with "ab". As in kNames, the ID is the index plus
        // one.
        const QStringList names = {
            QStringLiteral("ab"), QString(QStringLiteral("ab") + u(0x10FFFF)),
            QString(QStringLiteral("ab") + u(0x10FFFF) + QStringLiteral("c")),
            QStringLiteral("ac"), QStringLiteral("a_c"), QStringLiteral("abc"),
            QString(QStringLiteral("a") + u(0xD7FF) + QStringLiteral("z")),
            QString(QStringLiteral("a") + u(0xE000)), QString(QStringLiteral("a") + u(0xFFFF)),
            QString(QStringLiteral("a") + u(0x10000)), QStringLiteral("%x"), QStringLiteral("台北"),
            QStringLiteral("台"), QStringLiteral("叱"), u(0x10FFFF),
            QString(u(0x10FFFF) + u(0x10FFFF)), QStringLiteral("O'Brien"), QStringLiteral("b")};
        // A connection of its own, not the fixture's, as the test is about SQLite alone. Its
        // default collation compares the UTF-8 bytes, which gives the order of the code points.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("prefix_range"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            // The query lives in this inner block so that it is gone before the connection is
            // closed and removed below.
            QSqlQuery q(db);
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
            // The command is left at its default, scLIKE. Only the bound line changes to a range;
            // the text line keeps its LIKE, as the two checks below show.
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
        // Qt wants no QSqlDatabase object left on a connection when it is removed, so the handle
        // is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("prefix_range"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestTSQLScript)
#include "test_TSQLScript.moc"
