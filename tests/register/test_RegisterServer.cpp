// The register on a PostgreSQL server of the test's own, whose log it reads: a normal import
// with files already registered leaves no error in the server's log and takes no number for a
// duplicate; a register restored with pg_dump / pg_restore onto a new server (no roles, no
// grants) works again for its clerks after the administrator's upgrade, and an init puts back a
// trigger and a grant dropped by hand.
#include "PgCluster.h"
#include "RegisterKit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString valueOn(const PgCluster& pg, const QString& sql) {
    QString out;
    return pg.psql(sql, u"agency"_s, &out) ? out.trimmed() : u"<failed>"_s;
}

// The server's log lines of errors (ERROR, FATAL, PANIC).
QStringList errorLines(const PgCluster& pg) {
    QFile log(pg.socketDir() + u"/log"_s);
    if (!log.open(QIODevice::ReadOnly)) return {u"<no log>"_s};
    QStringList lines;
    for (const QByteArray& l : log.readAll().split('\n'))
        if (l.contains("ERROR:") || l.contains("FATAL:") || l.contains("PANIC:"))
            lines << QString::fromUtf8(l);
    return lines;
}

int run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(PgCluster::binDir() + u'/' + program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

class TestRegisterServer : public QObject {
    Q_OBJECT
private slots:
    void duplicatesLeaveNoError() {
        PgCluster pg;
        if (!pg.start()) QSKIP(qPrintable(pg.error()));
        QVERIFY(pg.psql(u"CREATE DATABASE agency"_s));
        const QString where = pg.uri(u"agency"_s);
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, where}).exitCode, 0);
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, u"c1"_s, u"承辦"_s, u"--db"_s, where}, "pw\n")
                     .exitCode,
                 0);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 4; ++i) files << kit::writeGenerated(tmp.path(), i, 5);
        const QString clerk = pg.uri(u"agency"_s, u"c1"_s);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, clerk, files[0], files[1], files[2]}).exitCode,
                 0);
        const kit::CliResult again =
            kit::cli(QStringList{u"import"_s, u"--db"_s, clerk, u"--json"_s} + files + files);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out.count("\"skipped\""), 7);
        QCOMPARE(again.out.count("\"registered\""), 1);
        QCOMPARE(valueOn(pg, u"SELECT max(regnum) || ' ' || count(*) FROM application"_s),
                 u"4 4"_s);
        QCOMPARE(valueOn(pg, u"SELECT last_regnum FROM register_counter"_s), u"4"_s);
        const QStringList errors = errorLines(pg);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void restoreOntoNewServer() {
        PgCluster a, b;
        if (!a.start()) QSKIP(qPrintable(a.error()));
        QVERIFY2(b.start(), qPrintable(b.error()));
        QVERIFY(a.psql(u"CREATE DATABASE agency"_s));
        const QString whereA = a.uri(u"agency"_s);
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, whereA}).exitCode, 0);
        for (const auto& [user, role] : {std::pair{u"c1"_s, u"承辦"_s}, {u"m1"_s, u"主管"_s}})
            QCOMPARE(
                kit::cli({u"register"_s, u"adduser"_s, user, role, u"--db"_s, whereA}, "pw\n").exitCode, 0);
        QTemporaryDir tmp;
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, a.uri(u"agency"_s, u"c1"_s),
                           kit::writeGenerated(tmp.path(), 1), kit::writeGenerated(tmp.path(), 2)})
                     .exitCode,
                 0);
        QCOMPARE(kit::cli({u"status"_s, u"--db"_s, a.uri(u"agency"_s, u"c1"_s), u"1"_s,
                           u"審查中"_s})
                     .exitCode,
                 0);

        // A dump restored onto a new server: the roles and grants are not there.
        const QString dump = tmp.filePath(u"agency.dump"_s);
        QCOMPARE(run(u"pg_dump"_s, {u"-h"_s, a.socketDir(), u"-p"_s, QString::number(a.port()),
                                    u"-U"_s, u"postgres"_s, u"-Fc"_s, u"-f"_s, dump, u"agency"_s}),
                 0);
        QVERIFY(b.psql(u"CREATE DATABASE agency"_s));
        run(u"pg_restore"_s, {u"-h"_s, b.socketDir(), u"-p"_s, QString::number(b.port()), u"-U"_s,
                              u"postgres"_s, u"--no-owner"_s, u"-d"_s, u"agency"_s, dump});
        QCOMPARE(valueOn(b, u"SELECT count(*) FROM application"_s), u"2"_s);
        QCOMPARE(valueOn(b, u"SELECT count(*) FROM pg_roles WHERE rolname LIKE 'rpt1106_%' OR "
                            "rolname IN ('c1', 'm1')"_s),
                 u"0"_s);
        const QString clerkB = b.uri(u"agency"_s, u"c1"_s);
        QCOMPARE(kit::cli({u"find"_s, u"--db"_s, clerkB}).exitCode, 2);

        const kit::CliResult up =
            kit::cli({u"register"_s, u"upgrade"_s, u"--db"_s, b.uri(u"agency"_s)});
        QVERIFY2(up.exitCode == 0, up.err.constData());
        QVERIFY2(QString::fromUtf8(up.out).contains(u"已是版本"_s), up.out.constData());
        // The clerks log on (the fixture trusts local users; a real server needs their
        // passwords set again), find, import and change statuses within their roles.
        const QJsonDocument found =
            QJsonDocument::fromJson(kit::cli({u"find"_s, u"--db"_s, clerkB, u"--json"_s}).out);
        QCOMPARE(found.array().size(), 2);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, clerkB, kit::writeGenerated(tmp.path(), 3)})
                     .exitCode,
                 0);
        QCOMPARE(valueOn(b, u"SELECT max(regnum) || ' ' || clerk FROM application GROUP BY clerk "
                            "ORDER BY 1 DESC LIMIT 1"_s),
                 u"3 c1"_s);
        QCOMPARE(kit::cli({u"status"_s, u"--db"_s, clerkB, u"2"_s, u"審查中"_s}).exitCode, 0);
        QCOMPARE(kit::cli({u"status"_s, u"--db"_s, clerkB, u"2"_s, u"核准"_s}).exitCode, 2);
        QCOMPARE(kit::cli({u"status"_s, u"--db"_s, b.uri(u"agency"_s, u"m1"_s), u"2"_s,
                           u"核准"_s})
                     .exitCode,
                 0);
        QCOMPARE(valueOn(b, u"SELECT count(*) FROM status_history"_s), u"3"_s);

        // A trigger and a grant dropped by hand: init on the current register puts them back.
        QVERIFY(b.psql(u"DROP TRIGGER application_intake ON application"_s, u"agency"_s));
        QVERIFY(b.psql(u"REVOKE UPDATE ON application FROM rpt1106_clerk"_s, u"agency"_s));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, b.uri(u"agency"_s)}).exitCode, 0);
        QCOMPARE(kit::cli({u"status"_s, u"--db"_s, clerkB, u"3"_s, u"審查中"_s}).exitCode, 0);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, clerkB, kit::writeGenerated(tmp.path(), 4)})
                     .exitCode,
                 0);
        QCOMPARE(valueOn(b, u"SELECT last_regnum FROM register_counter"_s), u"4"_s);
    }
};

QTEST_GUILESS_MAIN(TestRegisterServer)
#include "test_RegisterServer.moc"
