// A password in memory: the process is not dumpable while one is held (and is again after, as
// before), a string's copy is cleared in place, and a connection made with one needs it and
// hands none of it to Qt's driver or leaves it in the environment. The server checks passwords
// (SCRAM over TCP) in a cluster of the test's own.
#include "support/PgCluster.h"

#include "framework/data/SecretText.h"

#include <QSqlQuery>
#include <QTest>

#include <cstdlib>

class TestSecretText : public QObject {
    Q_OBJECT
private slots:
    void notDumpableWhileHeld() {
        QVERIFY(SecretText::processDumpable());
        {
            SecretText a(u"first");
            QVERIFY(!SecretText::processDumpable());
            QCOMPARE(QByteArray(a.data()), QByteArray("first"));
            {
                SecretText::Guard typing;
                SecretText b(u"密碼");
                QCOMPARE(QByteArray(b.data()), QByteArray("\xE5\xAF\x86\xE7\xA2\xBC"));
                QCOMPARE(b.size(), std::size_t(6));
            }
            QVERIFY(!SecretText::processDumpable());
            a.clear();
            QVERIFY(a.isEmpty());
            QVERIFY(SecretText::processDumpable());
            a.assign(u"again");
            QVERIFY(!SecretText::processDumpable());
        }
        QVERIFY(SecretText::processDumpable());
        // An empty secret holds nothing.
        SecretText none(u"");
        QVERIFY(SecretText::processDumpable());
    }

    void stringWipedInPlace() {
        QString typed = QStringLiteral("typed secret").toUpper();
        const QChar* chars = typed.constData();
        const qsizetype n = typed.size();
        QString kept = typed;  // shared: its characters are not this string's alone
        SecretText::wipe(typed);
        QVERIFY(typed.isEmpty());
        QCOMPARE(kept, QStringLiteral("TYPED SECRET"));
        typed = kept;
        kept.clear();
        SecretText::wipe(typed);
        QVERIFY(typed.isEmpty() && typed.constData() == chars);
        for (qsizetype i = 0; i < n; ++i) QCOMPARE(chars[i].unicode(), u'\0');
    }

    void connectsWithoutHandingItOver() {
        PgCluster cluster;
        QString error;
        if (!cluster.start(&error)) QSKIP(qPrintable(error));
        {
            QSqlDatabase admin = cluster.adminConnection(QStringLiteral("admin"));
            QVERIFY(admin.open());
            QVERIFY(QSqlQuery(admin).exec(
                QStringLiteral("CREATE ROLE clerk9 LOGIN PASSWORD 'S3CRET許'")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        qputenv("PGPASSWORD", "the user's own");
        for (const char* typed : {"wrong", "S3CRET許"}) {
            const QString name = QString::fromUtf8(typed);
            {
                QSqlDatabase db = cluster.serverSettings(name);
                db.setUserName(QStringLiteral("clerk9"));
                const SecretText secret(QString::fromUtf8(typed));
                const bool opened = secret.openWith(db);
                QCOMPARE(opened, name != QLatin1String("wrong"));
                QVERIFY(db.password().isEmpty());
                QCOMPARE(qgetenv("PGPASSWORD"), QByteArray("the user's own"));
            }
            QSqlDatabase::removeDatabase(name);
        }
        qunsetenv("PGPASSWORD");
    }
};

QTEST_GUILESS_MAIN(TestSecretText)
#include "test_SecretText.moc"
