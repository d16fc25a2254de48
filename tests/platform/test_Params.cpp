// Parameters scanned from SQL: names after a colon, "::" marking nothing, quoted text skipped,
// quoted names, one parameter per name in first-occurrence order, and the values bound at each
// placeholder.
#include "platform/data/EDatabaseError.h"
#include "platform/data/TParams.h"

#include <QTest>

// Qt Test runs parse() once for each row of parse_data(). bindValues() has no rows, and is about
// values rather than text.
class TestParams : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("engineSql");
        QTest::addColumn<QStringList>("placeholders");
        QTest::addColumn<QStringList>("names");
        // Names separated by "|".
        const auto row = [](const char* tag, const char* sql, const char* out,
                            const char* placeholders, const char* names) {
            // SkipEmptyParts matters for rows without parameters: "" becomes an empty list, where
            // a plain split would give a list holding one empty string and never equal zero names.
            const auto list = [](const char* s) {
                return QString::fromUtf8(s).split(u'|', Qt::SkipEmptyParts);
            };
            QTest::newRow(tag) << QString::fromUtf8(sql) << QString::fromUtf8(out)
                               << list(placeholders) << list(names);
        };
        row("none", "SELECT * FROM t", "SELECT * FROM t", "", "");
        row("ends at blank", "SELECT * FROM t WHERE a = :a AND b=:b",
            "SELECT * FROM t WHERE a = ? AND b=?", "a|b", "a|b");
        row("ends at , ; ) CR LF", "f(:a,:b);:c\r:d\n:e)", "f(?,?);?\r?\n?)", "a|b|c|d|e",
            "a|b|c|d|e");
        // Each pair of colons outside quotes gives one colon, so "::::int" becomes "::int" and the
        // "::x" after the quoted text becomes ":x". The pair inside '1::' is quoted and stays as
        // it is.
        row("double colon", "SELECT a::::int, '1::'::x FROM t WHERE b = :b",
            "SELECT a::int, '1::':x FROM t WHERE b = ?", "b", "b");
        row("quoted text skipped", "SELECT ':x', \":y\" FROM t WHERE z = :z",
            "SELECT ':x', \":y\" FROM t WHERE z = ?", "z", "z");
        row("doubled quote inside text", "WHERE n = 'O''Brien :no' AND k = :k",
            "WHERE n = 'O''Brien :no' AND k = ?", "k", "k");
        row("quoted name", "WHERE a = :\"my name\" AND b = :'x y'", "WHERE a = ? AND b = ?",
            "my name|x y", "my name|x y");
        // The two lists differ here. placeholderNames has an entry for each "?" in the spelling
        // used there (k, K, j), while names folds case and keeps the first spelling (k, j).
        row("name twice", "WHERE a = :k OR b = :K OR c = :j", "WHERE a = ? OR b = ? OR c = ?",
            "k|K|j", "k|j");
        row("Chinese name", "WHERE 名稱 = :名稱", "WHERE 名稱 = ?", "名稱", "名稱");
        row("lone colon",
            "SELECT ': ' || a FROM t WHERE x = : ", "SELECT ': ' || a FROM t WHERE x = : ", "", "");
        // A quote that is never closed runs to the end of the text, so :b is not a parameter and
        // nothing after the quote changes.
        row("unclosed quote", "WHERE a = :a AND b = 'open :b", "WHERE a = ? AND b = 'open :b", "a",
            "a");
    }
    void parse() {
        QFETCH(QString, sql);
        QFETCH(QString, engineSql);
        QFETCH(QStringList, placeholders);
        QFETCH(QStringList, names);
        const TParsedSql parsed = TParams::Parse(sql);
        QCOMPARE(parsed.sql, engineSql);
        QCOMPARE(parsed.placeholderNames, placeholders);
        QCOMPARE(parsed.names, names);
        // The same SQL goes through the object, which must hold one untyped parameter for each
        // unique name, in the order of the names list.
        TParams params;
        params.ParseSQL(sql);
        QCOMPARE(params.Count(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(params[i].Name, names[i]);
            QCOMPARE(params[i].DataType, ftUnknown);
            QCOMPARE(params[i].ParamType, ptUnknown);
        }
    }

    void bindValues() {
        TParams params;
        params.ParseSQL(QStringLiteral("WHERE a = :k OR b = :j OR c = :K OR d = :missing"));
        // "K" finds the parameter made from :k, so 7 is later bound at both the first and the
        // third placeholder.
        params.ParamByName(QStringLiteral("K")).Value = 7;
        params.ParamByName(QStringLiteral("j")).Value = QStringLiteral("x'; --");
        // This statement is not the one params was built from. Values are found by name: :other
        // has no parameter and binds a null QVariant, and the unused "missing" does no harm.
        TParsedSql parsed =
            TParams::Parse(QStringLiteral("WHERE a = :k OR b = :j OR c = :K OR d = :other"));
        const QVariantList values = params.BindValues(parsed);
        QCOMPARE(values, (QVariantList{7, QStringLiteral("x'; --"), 7, QVariant()}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, params.ParamByName(QStringLiteral("other")));

        TParams next;
        // The parameter J takes the value of j, so AssignValues also matches without regard to
        // case, and the lists may differ in length.
        next.ParseSQL(QStringLiteral("WHERE j = :J"));
        next.AssignValues(params);
        QCOMPARE(next[0].Value.toString(), QStringLiteral("x'; --"));
    }
};

QTEST_GUILESS_MAIN(TestParams)
#include "test_Params.moc"
