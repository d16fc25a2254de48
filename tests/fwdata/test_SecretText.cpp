// A password in memory: the process is not dumpable while one is held (and is again after, as
// before), a string's copy is cleared in place, and a connection made with one needs it and
// hands none of it to Qt's driver or leaves it in the environment. The server checks passwords
// (SCRAM over TCP) in a cluster of the test's own.
#include "support/PgCluster.h"

#include "framework/data/SecretText.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // The attack itself: a crash with core files allowed leaves a core holding the password
    // while nothing guards it, and no core at all while a secret is held.
    void noCoreFileWhileHeld() {
        QTemporaryDir dir;
        for (const bool held : {false, true}) {
            std::optional<SecretText> secret;
            QString plain;
            if (held)
                secret.emplace(u"hunter2-held");
            else
                plain = QString::fromLatin1("hunter2-plain");  // on the heap, as typed text is
            const pid_t pid = ::fork();
            if (pid == 0) {
                const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                ::setrlimit(RLIMIT_CORE, &unlimited);
                if (::chdir(QFile::encodeName(dir.path()).constData()) != 0) ::_exit(3);
                ::signal(SIGABRT, SIG_DFL);
                ::raise(SIGABRT);
                ::_exit(4);
            }
            int status = 0;
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status));
            if (!held && !WCOREDUMP(status)) QSKIP("this system writes no core files");
            QCOMPARE(bool(WCOREDUMP(status)), !held);
        }
        const QStringList cores = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(cores.size(), 1);  // the unguarded one's
        QFile core(dir.filePath(cores.first()));
        QVERIFY(core.open(QIODevice::ReadOnly));
        QVERIFY(core.readAll().contains(QByteArray("h\0u\0n\0t\0e\0r\0002\0-\0p\0l\0a\0i\0n", 25)));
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
