// The register attacked from the machine it runs on: export onto a link another user planted,
// onto a named pipe, a device or a folder; a register file another local user wants to read; a
// mistyped --db; control characters in a registered field; the clerk's name from the
// environment. On both engines where the engine matters.
#include "PgCluster.h"
#include "RegisterKit.h"

#include "tests/common/AsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Target {
    QString path;
    mode_t kind = 0;  // S_IFLNK, S_IFIFO, S_IFCHR, S_IFDIR; the file type that must stay
};

mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Registers generated file 4 of dir and gives its number.
qint64 registerOne(const kit::Engine& e, const QString& dir) {
    const QString file = kit::writeGenerated(dir, 4);
    const kit::CliResult r = kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, file});
    return QJsonDocument::fromJson(r.out.trimmed()).object().value(u"number"_s).toInteger();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t groupOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// Whether a second local user (nobody, group nogroup) can open the file for reading.
bool nobodyReads(const QString& path) {
    return testuser::asNobody([&] {
               const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
               if (fd >= 0) ::close(fd);
               return fd >= 0 ? 0 : 1;
           }) == 0;
}

// A connection of the test's own that writes into the register, so that its -wal and -shm
// files are there to look at while it stays open.
QSqlDatabase writer(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, path);
    db.setDatabaseName(path);
    if (db.open()) {
        QSqlQuery q(db);
        q.exec(u"PRAGMA journal_mode=WAL"_s);
        q.exec(u"CREATE TABLE IF NOT EXISTS probe (x)"_s);
        q.exec(u"INSERT INTO probe VALUES (1)"_s);
    }
    return db;
}

}  // namespace

class TestRegisterAttacks : public QObject {
    Q_OBJECT
private slots:
    // Export in both forms onto what must not be written through or replaced: a link that a
    // second local user planted in a shared sticky folder (pointing at the clerk's private
    // file), a named pipe, a device node, a folder. Each is refused with the cause on the line
    // after the message, and stays as it was; the clerk's own link is followed.
    void exportTargets_data() { sqltest::addEngineRows(); }
    void exportTargets() {
        if (::geteuid() != 0) QSKIP("needs root for a second local user and a device node");
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QVERIFY(QFile::setPermissions(
            tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ExeOther | QFileDevice::ReadOther));
        const qint64 number = registerOne(e, tmp.path());
        QVERIFY(number > 0);

        const QString shared = tmp.filePath(u"shared"_s);
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString victim = tmp.filePath(u"victim.MCN"_s);
        const QByteArray secret = "the clerk's own private file\r\n";
        QVERIFY(writeBytes(victim, secret));
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const QString planted = shared + u"/TWMCN001.MCN"_s;
        QCOMPARE(testuser::asNobody([&] {
                     return ::symlink(QFile::encodeName(victim).constData(),
                                      QFile::encodeName(planted).constData());
                 }),
                 0);
        const QString fifo = tmp.filePath(u"pipe.MCN"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString device = tmp.filePath(u"full.MCN"_s);
        QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
        const QString folder = tmp.filePath(u"folder.MCN"_s);
        QVERIFY(QDir().mkdir(folder));
        const QList<Target> refused = {
            {planted, S_IFLNK}, {fifo, S_IFIFO}, {device, S_IFCHR}, {folder, S_IFDIR}};

        const QString own = tmp.filePath(u"own.MCN"_s);
        const QString behind = tmp.filePath(u"behind.MCN"_s);
        QCOMPARE(
            ::symlink(QFile::encodeName(behind).constData(), QFile::encodeName(own).constData()),
            0);
        for (const bool original : {false, true}) {
            QStringList args = {u"export"_s, u"--db"_s, e.where()};
            if (original) args << u"--original"_s;
            args << QString::number(number);
            for (const Target& t : refused) {
                const kit::CliResult r = kit::cli(args + QStringList{t.path});
                QVERIFY2(r.exitCode == 2, qPrintable(t.path));
                const QStringList lines = QString::fromUtf8(r.err).trimmed().split(u'\n');
                QVERIFY2(lines.size() >= 2 &&
                             lines[lines.size() - 2].startsWith(u"Unable to write to"_s) &&
                             !lines.last().isEmpty(),
                         r.err.constData());
                QCOMPARE(typeOf(t.path), t.kind);
            }
            QCOMPARE(kit::readAll(victim), secret);
            QCOMPARE(QFileInfo(victim).permissions() & QFileDevice::ReadOther,
                     QFileDevice::Permissions());

            QVERIFY(writeBytes(behind, "old\r\n"));
            const kit::CliResult r = kit::cli(args + QStringList{own});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QCOMPARE(typeOf(own), mode_t(S_IFLNK));
            if (original)
                QCOMPARE(kit::readAll(behind), kit::readAll(kit::writeGenerated(tmp.path(), 4)));
            else
                QVERIFY(kit::readAll(behind).contains("[APPLY_DATA]"));
        }
    }

    // The register file is its user's alone: the default one made on first use and one made by
    // init, each in a new folder 0700, the file 0600 and its -wal/-shm alike, none readable by
    // a second local user. A file others may read is named in a warning and still opened.
    // init --group makes one the group's clerks share: folder 2770, file and journals 0660.
    void privateFile() {
        if (::geteuid() != 0) QSKIP("needs root for a second local user");
        QTemporaryDir tmp;
        QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
        const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(tmp.filePath(u"home"_s)));
        qunsetenv("XDG_DATA_HOME");
        const kit::CliResult first = kit::cli({u"find"_s});
        qputenv("HOME", home);
        if (!data.isEmpty()) qputenv("XDG_DATA_HOME", data);
        QVERIFY2(first.exitCode == 0, first.err.constData());
        const QString own = tmp.filePath(u"home/.local/share/rpt1106/register.sqlite"_s);
        const QString made = tmp.filePath(u"new/register.sqlite"_s);
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, made}).exitCode, 0);
        for (const QString& path : {own, made}) {
            QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));
            QCOMPARE(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0755),
                     0);
            {
                QSqlDatabase db = writer(path);
                QVERIFY(db.isOpen());
                for (const QString& f : QStringList{path, path + u"-wal"_s, path + u"-shm"_s}) {
                    QVERIFY2(modeOf(f) == 0600, qPrintable(f));
                    QVERIFY2(!nobodyReads(f), qPrintable(f));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(path);
        }

        QCOMPARE(::chmod(QFile::encodeName(made).constData(), 0644), 0);
        const kit::CliResult warned = kit::cli({u"find"_s, u"--db"_s, made});
        QCOMPARE(warned.exitCode, 0);
        QVERIFY2(QString::fromUtf8(warned.err)
                         .contains(u"警告：登記資料庫的權限為 0644，本機其他使用者都能讀取"_s) &&
                     QString::fromUtf8(warned.err).contains(made),
                 warned.err.constData());
        QVERIFY(QString::fromUtf8(warned.out).contains(u"共 0 筆"_s));

        const group* g = ::getgrnam("nogroup");
        if (!g) QSKIP("no group nogroup here");
        const QString shared = tmp.filePath(u"office/register.sqlite"_s);
        const kit::CliResult init =
            kit::cli({u"register"_s, u"init"_s, u"--group"_s, u"nogroup"_s, u"--db"_s, shared});
        QVERIFY2(init.exitCode == 0, init.err.constData());
        QCOMPARE(modeOf(QFileInfo(shared).absolutePath()), mode_t(02770));
        QCOMPARE(groupOf(QFileInfo(shared).absolutePath()), g->gr_gid);
        {
            QSqlDatabase db = writer(shared);
            for (const QString& f : QStringList{shared, shared + u"-wal"_s, shared + u"-shm"_s}) {
                QVERIFY2(modeOf(f) == 0660 && groupOf(f) == g->gr_gid, qPrintable(f));
                QVERIFY2(nobodyReads(f), qPrintable(f));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(shared);
        QVERIFY(kit::cli({u"find"_s, u"--db"_s, shared}).err.isEmpty());
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--group"_s, u"no-such-group-x"_s, u"--db"_s,
                           tmp.filePath(u"x.sqlite"_s)})
                     .exitCode,
                 2);
    }

    // A --db path that names nothing is made by init alone; every other command says so and
    // makes nothing. A path that is not a regular file is refused before SQLite opens it.
    void missingOrSpecialPath() {
        QTemporaryDir tmp;
        const QString missing = tmp.filePath(u"nonexist.db"_s);
        const QString file = kit::writeGenerated(tmp.path(), 2);
        const QList<QStringList> commands = {{u"find"_s},
                                             {u"import"_s, file},
                                             {u"export"_s, u"1"_s, tmp.filePath(u"o.MCN"_s)},
                                             {u"register"_s, u"upgrade"_s},
                                             {u"register"_s, u"adduser"_s, u"c1"_s, u"承辦"_s}};
        for (const QStringList& command : commands) {
            const kit::CliResult r = kit::cli(command + QStringList{u"--db"_s, missing}, "pw\n");
            QCOMPARE(r.exitCode, 2);
            QCOMPARE(QString::fromUtf8(r.err).trimmed(),
                     u"登記資料庫不存在：%1，請先執行 rpt1106-cli register init"_s.arg(missing));
            QVERIFY(!QFile::exists(missing));
        }
        QStringList special = {tmp.filePath(u"fifo"_s), tmp.filePath(u"folder"_s)};
        QCOMPARE(::mkfifo(QFile::encodeName(special[0]).constData(), 0600), 0);
        QVERIFY(QDir().mkdir(special[1]));
        if (::geteuid() == 0) {
            special << tmp.filePath(u"null"_s);
            QCOMPARE(
                ::mknod(QFile::encodeName(special[2]).constData(), S_IFCHR | 0666, makedev(1, 3)),
                0);
        }
        const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::System);
        for (const QString& path : special) {
            for (const QString& command : {u"find"_s, u"init"_s}) {
                const QStringList args = command == u"init"_s
                                             ? QStringList{u"register"_s, u"init"_s}
                                             : QStringList{command};
                const kit::CliResult r = kit::cli(args + QStringList{u"--db"_s, path});
                QCOMPARE(r.exitCode, 2);
                QVERIFY2(QString::fromUtf8(r.err).contains(u"不是一般檔案"_s), r.err.constData());
            }
        }
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::System), before);
        const kit::CliResult devNull = kit::cli({u"find"_s, u"--db"_s, u"/dev/null"_s});
        QCOMPARE(devNull.exitCode, 2);
        QVERIFY(QString::fromUtf8(devNull.err).contains(u"不是一般檔案"_s));
    }

    // Another program's SQLite database named as the register: every command refuses it and
    // writes nothing into it (the register's tables were made there on the spot before).
    void foreignDatabaseLeftAlone() {
        QTemporaryDir tmp;
        const QString foreign = tmp.filePath(u"notes.sqlite"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(foreign);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"CREATE TABLE notes (x TEXT)"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
        QCOMPARE(::chmod(QFile::encodeName(foreign).constData(), 0600), 0);
        const QByteArray before = kit::readAll(foreign);
        const QString file = kit::writeGenerated(tmp.path(), 2);
        const QList<QStringList> commands = {{u"find"_s},
                                             {u"find"_s, u"--regno"_s, u"12345678"_s},
                                             {u"import"_s, file},
                                             {u"export"_s, u"1"_s, tmp.filePath(u"o.MCN"_s)}};
        for (const QStringList& command : commands) {
            const kit::CliResult r = kit::cli(command + QStringList{u"--db"_s, foreign});
            QCOMPARE(r.exitCode, 2);
            QCOMPARE(QString::fromUtf8(r.err).trimmed(),
                     u"%1 不是登記資料庫（其中已有別的資料），未作任何變更"_s.arg(foreign));
        }
        QCOMPARE(kit::readAll(foreign), before);
        QVERIFY(!QFile::exists(foreign + u"-wal"_s));
    }

    // Control characters of a registered field and of a file's name never reach the clerk's
    // terminal: find's table and the import's lines (its progress on a terminal too) show
    // them as escapes; --json keeps the raw value, escaped as JSON.
    void controlCharacters_data() { sqltest::addEngineRows(); }
    void controlCharacters() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QByteArray bytes = kit::readAll(kit::writeGenerated(tmp.path(), 5));
        const QByteArray company = "\xA6\xB3\xAD\xAD\xA4\xBD\xA5\x71 5";
        QVERIFY(bytes.contains(company));
        bytes.replace(company, "\x1b[31mRED\x1b[0m\x07\x08\x7f");
        const QString name = tmp.filePath(
            u"a\x1b[2J\u009b"
            "31m.MCN"_s);
        QVERIFY(writeBytes(name, bytes));
        const kit::CliResult imported = kit::cli({u"import"_s, u"--db"_s, e.where(), name});
        QVERIFY2(imported.exitCode == 0, imported.err.constData());
        const QByteArray shownName = QFile::encodeName(tmp.filePath(u"a\\x1b[2J\\x9b31m.MCN"_s));
        QVERIFY2(imported.out.contains(shownName), imported.out.constData());

        // The progress line, written only to a terminal.
        if (!QStandardPaths::findExecutable(u"script"_s).isEmpty()) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"CLI"_s, kit::cliPath());
            env.insert(u"DB"_s, e.where());
            env.insert(u"F"_s, name);
            p.setProcessEnvironment(env);
            p.start(u"script"_s,
                    {u"-qec"_s, u"\"$CLI\" import --db \"$DB\" \"$F\""_s, u"/dev/null"_s});
            QVERIFY(p.waitForFinished(60000));
            const QByteArray out = p.readAll();
            QVERIFY2(out.contains(
                         QByteArray(QByteArray("\x1b[K\xE5\x8C\xAF\xE5\x85\xA5 1/1 ") + shownName)),
                     out.constData());
            QVERIFY(!out.contains("\x1b[2J") && !out.contains("\xC2\x9B"));
        }

        const kit::CliResult table = kit::cli({u"find"_s, u"--db"_s, e.where()});
        QCOMPARE(table.exitCode, 0);
        QVERIFY2(table.out.contains("\\x1b[31mRED\\x1b[0m\\x07\\x08\\x7f"), table.out.constData());
        for (const char c : {'\x1b', '\x07', '\x08', '\x7f'}) QVERIFY(!table.out.contains(c));
        const kit::CliResult json = kit::cli({u"find"_s, u"--db"_s, e.where(), u"--json"_s});
        QCOMPARE(json.exitCode, 0);
        QVERIFY(!json.out.contains('\x1b'));
        const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0]
                    .toObject()
                    .value(u"Company"_s)
                    .toString()
                    .endsWith(u"\x1b[31mRED\x1b[0m\x07\x08\x7f"_s));
    }

    // The clerk an import records is not taken from the environment: on a register file the
    // account of the real user id, and once the file has clerks it must be one who may add;
    // on PostgreSQL the server's session user.
    void clerkName_data() { sqltest::addEngineRows(); }
    void clerkName() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME");
        qputenv("USER", "mallory");
        qputenv("LOGNAME", "mallory");
        const kit::CliResult first =
            kit::cli({u"import"_s, u"--db"_s, e.where(), kit::writeGenerated(tmp.path(), 1)});
        const QString account = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        const auto restore = qScopeGuard([&] {
            qputenv("USER", user);
            qputenv("LOGNAME", logname);
        });
        QVERIFY2(first.exitCode == 0, first.err.constData());
        QString expected = account;
        if (e.isPostgres()) {
            QSqlQuery q(e.connect());
            QVERIFY(q.exec(u"SELECT session_user"_s) && q.next());
            expected = q.value(0).toString();
        }
        const auto clerks = [&] {
            QStringList names;
            const QJsonArray rows =
                QJsonDocument::fromJson(
                    kit::cli({u"find"_s, u"--db"_s, e.where(), u"--json"_s}).out)
                    .array();
            for (const QJsonValue& r : rows) names << r.toObject().value(u"clerk"_s).toString();
            return names;
        };
        QCOMPARE(clerks(), QStringList{expected});
        if (e.isPostgres()) return;

        // Clerks in the file, the account not among them; then the account as a viewer.
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, u"c1"_s, u"承辦"_s, u"--db"_s, e.where()},
                          "pw\n")
                     .exitCode,
                 0);
        const QString second = kit::writeGenerated(tmp.path(), 2);
        const kit::CliResult stranger = kit::cli({u"import"_s, u"--db"_s, e.where(), second});
        QCOMPARE(stranger.exitCode, 2);
        QVERIFY2(QString::fromUtf8(stranger.err)
                     .contains(u"本機帳號 %1 不是這個登記資料庫的承辦人員"_s.arg(account)),
                 stranger.err.constData());
        if (account != account.toLower()) QSKIP("the account's name cannot be a clerk's");
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, account, u"檢視"_s, u"--db"_s, e.where()},
                          "pw\n")
                     .exitCode,
                 0);
        const kit::CliResult viewer = kit::cli({u"import"_s, u"--db"_s, e.where(), second});
        QCOMPARE(viewer.exitCode, 2);
        QVERIFY2(QString::fromUtf8(viewer.err).contains(u"沒有登記申請案的權限"_s),
                 viewer.err.constData());
        QCOMPARE(clerks(), QStringList{expected});
    }

    // A NUL byte in a value: check says what import says, and nothing is registered.
    void nulByte_data() { sqltest::addEngineRows(); }
    void nulByte() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QByteArray bytes = kit::readAll(kit::writeGenerated(tmp.path(), 6));
        const qsizetype at = bytes.indexOf("\r\nS1=");
        QVERIFY(at > 0);
        bytes.insert(at + 5, QByteArray("M\0X", 3));
        const QString file = tmp.filePath(u"nul.MCN"_s);
        QVERIFY(writeBytes(file, bytes));
        const QString said = u"欄位「[SERIAL_DATA] S1」含有空字元 (NUL)，資料庫無法儲存"_s;
        const kit::CliResult check = kit::cli({u"check"_s, file});
        QCOMPARE(check.exitCode, 2);
        QCOMPARE(QString::fromUtf8(check.err).trimmed(), said);
        const kit::CliResult imported =
            kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, file});
        const QJsonObject o = QJsonDocument::fromJson(imported.out.trimmed()).object();
        QCOMPARE(o.value(u"result"_s).toString(), u"refused"_s);
        QVERIFY2(o.value(u"message"_s).toString().endsWith(said), imported.out.constData());
        QVERIFY(kit::cli({u"find"_s, u"--db"_s, e.where()}).out.contains("共 0 筆"));
    }

    // The server goes away for good in the middle of an import: the file being imported is
    // refused, the rest are said once not to have been tried, and no warning of Qt's about a
    // closed database reaches the clerk.
    void lostServer() {
        PgCluster server;
        if (!server.start()) QSKIP(qPrintable(server.error()));
        QVERIFY(server.psql(u"CREATE DATABASE agency"_s));
        const QString where = server.uri(u"agency"_s);
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, where}).exitCode, 0);
        QTemporaryDir tmp;
        QStringList files;
        for (int i = 0; i < 400; ++i) files << kit::writeGenerated(tmp.path(), i, 9);
        QProcess p;
        p.start(kit::cliPath(), QStringList{u"import"_s, u"--db"_s, where} + files);
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (p.state() == QProcess::Running && out.count('\n') < 5) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        QVERIFY(server.stop());
        QVERIFY(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(!err.contains(u"database not open"_s) && !err.contains(u"QSql"_s),
                 qPrintable(err));
        QCOMPARE(err.count(u"其餘"_s), 1);
        // 登記 R 件，略過 0 件 (已登記)，拒絕 1 件，未匯入 N 件 (連線中斷): every file once.
        const QRegularExpressionMatch m =
            QRegularExpression(
                u"登記 (\\d+) 件，略過 0 件 \\(已登記\\)，拒絕 1 件，未匯入 (\\d+) 件 \\(連線中斷\\)"_s)
                .match(QString::fromUtf8(out));
        QVERIFY2(m.hasMatch(), out.right(300).constData());
        QVERIFY(m.captured(1).toInt() >= 5);
        QCOMPARE(m.captured(1).toInt() + 1 + m.captured(2).toInt(), files.size());
    }
};

QTEST_GUILESS_MAIN(TestRegisterAttacks)
#include "test_RegisterAttacks.moc"
