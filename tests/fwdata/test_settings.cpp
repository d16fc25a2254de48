// The data settings: which values are taken, the refusal of a file that holds a password, and
// libpq's options built so that no value can add an option of its own.
#include "framework/data/ConnectionSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test writes a small settings file, loads it and compares the resulting fields. The refusal
// tests also check that the message does not repeat what the file held.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void passwordRefused_data();
    void passwordRefused();
    void searchPathFollowsTheVariable();
};

// Each row holds a whole file and the full outcome. A refused file must give the default for every
// column, even for settings that were valid in themselves.
void SettingsTest::load_data() {
    QTest::addColumn<QByteArray>("file");  // "-": no file at all; "/": a folder in its place
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("testServer");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refused");  // the options are then the defaults
    QTest::newRow("no file: the defaults") << QByteArray("-") << u"QSQLITE"_s << 5 << u"localhost"_s
                                           << u"connect_timeout=5"_s << false;
    // The driver name is raised to upper case and the SSL mode lowered. Text values are put in
    // single quotes, the number is not.
    QTest::newRow("postgres with service and pass file")
        << QByteArray(
               "[Database]\nDriver=qpsql\nService=app\nPassFile=/h/.pgpass\n"
               "SslMode=Require\nConnectTimeout=7\n[Servers]\nTestServer=pg.test:5433\n")
        << u"QPSQL"_s << 7 << u"pg.test:5433"_s
        << u"connect_timeout=7;service='app';passfile='/h/.pgpass';sslmode='require'"_s << false;
    // The quotes inside the value get a backslash, so x' host='evil stays one service name. The
    // single backslash in C:\p is doubled for the same reason.
    QTest::newRow("a quote cannot open another option")
        << QByteArray("[Database]\nDriver=QPSQL\nService=x' host='evil\nPassFile=C:\\p\n")
        << u"QPSQL"_s << 5 << u"localhost"_s
        << u"connect_timeout=5;service='x\\' host=\\'evil';passfile='C:\\\\p'"_s << false;
    // The semicolon separates the options in the string that is built, so a value holding one is
    // not escaped but refused. QPSQL was asked for, yet the driver falls back to QSQLITE with the
    // rest.
    QTest::newRow("a semicolon: refused")
        << QByteArray("[Database]\nDriver=QPSQL\nService=a;host=evil\n") << u"QSQLITE"_s << 5
        << u"localhost"_s << u"connect_timeout=5"_s << true;
    QTest::newRow("unknown SSL mode: refused")
        << QByteArray("[Database]\nDriver=QPSQL\nSslMode=sometimes\n") << u"QSQLITE"_s << 5
        << u"localhost"_s << u"connect_timeout=5"_s << true;
    // A number that is too small is raised to 2 and the file is still accepted.
    QTest::newRow("timeout bounded, libpq's least 2")
        << QByteArray("[Database]\nConnectTimeout=0\n") << u"QSQLITE"_s << 2 << u"localhost"_s
        << u"connect_timeout=2"_s << false;
    // The expected 5 tells this case from the one above: text read as 0 and then bounded would
    // give 2.
    QTest::newRow("timeout not a number: the default")
        << QByteArray("[Database]\nConnectTimeout=soon\n") << u"QSQLITE"_s << 5 << u"localhost"_s
        << u"connect_timeout=5"_s << false;
    QTest::newRow("unknown driver") << QByteArray("[Database]\nDriver=QODBC\n") << u"QSQLITE"_s << 5
                                    << u"localhost"_s << u"connect_timeout=5"_s << true;
    // A path that exists but cannot be read as a file is a refusal, whereas having no file is not.
    QTest::newRow("unreadable: refused")
        << QByteArray("/") << u"QSQLITE"_s << 5 << u"localhost"_s << u"connect_timeout=5"_s << true;
    // A key present with an empty value overrides the default; localhost stands only when the key
    // is missing.
    QTest::newRow("an empty test server: none built in")
        << QByteArray("[Servers]\nTestServer=\n") << u"QSQLITE"_s << 5 << u""_s
        << u"connect_timeout=5"_s << false;
}

void SettingsTest::load() {
    QFETCH(QByteArray, file);
    QFETCH(QString, driver);
    QFETCH(int, timeout);
    QFETCH(QString, testServer);
    QFETCH(QString, options);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = file == "/" ? dir.path() : dir.filePath(u"data.ini"_s);
    if (file != "-" && file != "/") {
        // The file object ends with this block, which closes it and puts the text on disk before
        // load() reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const TConnectionSettings s = TConnectionSettings::load(file == "-" ? QString() : path);
    QCOMPARE(s.driver, driver);
    QCOMPARE(s.connectTimeoutSeconds, timeout);
    QCOMPARE(s.testServer, testServer);
    QCOMPARE(s.connectOptions(), options);
    QCOMPARE(s.refused, refused);
    // A message must be there exactly when the file is refused: the two sides differ in both valid
    // cases.
    QVERIFY2(s.problem.isEmpty() != refused, qPrintable(s.problem));
    // The semicolon row has this word in its value, so a message quoting the value would fail
    // here.
    QVERIFY(!s.problem.contains(u"evil"_s));
}

// The rows vary the key's case, its spelling, its section and whether it has a value. The key's
// name alone is enough for a refusal.
void SettingsTest::passwordRefused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("Password") << QByteArray("[Database]\nPassword=hunter2\n");
    QTest::newRow("lower case, empty value") << QByteArray("[database]\npassword=\n");
    QTest::newRow("PWD") << QByteArray("[Database]\nPWD=hunter2\n");
    QTest::newRow("UserPasswd") << QByteArray("[Database]\nUserPasswd=hunter2\n");
    QTest::newRow("under Servers") << QByteArray("[Servers]\nTestServerPassword=hunter2\n");
}

// A file that holds a password is refused whole, and the message names no value.
void SettingsTest::passwordRefused() {
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data.ini"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Valid settings come first, so an empty database name below shows that they were dropped too.
    // Rows that begin with [Database] repeat the section, and the key in the second one must still
    // be found.
    f.write("[Database]\nDriver=QPSQL\nDatabaseName=app\n" + file);
    f.close();
    const TConnectionSettings s = TConnectionSettings::load(path);
    QVERIFY(s.refused);
    QVERIFY(s.problem.contains(u"不可存放密碼"_s));
    QVERIFY(!s.problem.contains(u"hunter2"_s));
    QVERIFY(s.databaseName.isEmpty());  // nothing of the file is taken
}

void SettingsTest::searchPathFollowsTheVariable() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.ini"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Database]\nDatabaseName=/data/app.sqlite\n");
    f.close();
    // The variable holds for the whole process. It is removed before the checks, because a failing
    // QCOMPARE returns at once and would leave it set for later tests.
    qputenv("RPT1106_DATA_SETTINGS", path.toLocal8Bit());
    const TConnectionSettings s = TConnectionSettings::load();
    qunsetenv("RPT1106_DATA_SETTINGS");
    // Shows that the path came from the variable, since load() was given none.
    QCOMPARE(s.sourceFile, path);
    QCOMPARE(s.databaseName, u"/data/app.sqlite"_s);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
