// Who may do what in the register, tried by direct SQL as each role: the status steps of a
// viewer, a clerk and a supervisor on both engines (PostgreSQL: logged in as a member of each
// role; SQLite: the program's connection with a register user of each role), agreeing with the
// one rule of the program; on PostgreSQL every write a clerk's or supervisor's grants, triggers
// and the status history must refuse, and the ways that must still work.
#include "RegisterKit.h"

#include "register/RegisterConnection.h"
#include "register/RegisterStatus.h"
#include "register/RegisterTables.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace rpt::reg;
using namespace Qt::StringLiterals;

namespace {

QString valueOf(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : u"<"_s + q.lastError().text() + u'>';
}

// An INSERT of an application straight by SQL, every NOT NULL column given; the file's bytes
// are `bytes`, its hash `sha` (a SQL expression), extra columns and values appended.
QString insertApplication(const QByteArray& bytes, const QString& sha,
                          const QString& extraColumns = {}, const QString& extraValues = {}) {
    QStringList cols{u"sha256"_s, u"file_bytes"_s, u"kind_raw"_s, u"kind"_s, u"kind_code"_s};
    QStringList values{sha, u"'\\x"_s + QString::fromLatin1(bytes.toHex()) + u"'::bytea"_s,
                       u"''::bytea"_s, u"'1'"_s, u"'1'"_s};
    for (const FieldColumn& f : fieldColumns()) {
        cols << f.column + u"_raw"_s << f.column;
        values << u"''::bytea"_s << u"''"_s;
    }
    if (!extraColumns.isEmpty()) {
        cols << extraColumns;
        values << extraValues;
    }
    return u"INSERT INTO application (%1) VALUES (%2)"_s.arg(cols.join(u','), values.join(u','));
}

QString shaOf(const QByteArray& bytes) {
    return u"'"_s + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + u"'"_s;
}

QString factoryRow(const QString& regnum, int pos) {
    QStringList cols{u"regnum"_s, u"pos"_s}, values{regnum, QString::number(pos)};
    for (const QString& c : detailTable(rpt::ListId::Factories).columns) {
        cols << c + u"_raw"_s << c;
        values << u"''::bytea"_s << u"'f'"_s;
    }
    return u"INSERT INTO factories (%1) SELECT %2"_s.arg(cols.join(u','), values.join(u','));
}

}  // namespace

class TestRegisterRules : public QObject {
    Q_OBJECT
private slots:
    // Every step of the rule for each role, on an application of its own.
    void statusSteps_data() { sqltest::addEngineRows(); }
    void statusSteps() {
        REGISTER_FRESH(e);
        const struct {
            const char16_t *from, *to;
            bool clerk, chief;
        } steps[] = {
            {u"收件", u"審查中", true, true},   {u"審查中", u"收件", true, true},
            {u"收件", u"核准", false, true},    {u"審查中", u"退件", false, true},
            {u"核准", u"審查中", false, true},  {u"退件", u"審查中", false, true},
            {u"核准", u"收件", false, false},   {u"核准", u"退件", false, true},
            {u"收件", u"收件", true, true},  // a remark alone
        };
        const struct {
            const char16_t* role;
            const char* base;
        } roles[] = {{u"檢視", "v"}, {u"承辦", "c"}, {u"主管", "m"}};
        QTemporaryDir tmp;
        QStringList files;
        const int count = int(std::size(steps) * std::size(roles));
        for (int i = 0; i < count; ++i) files << kit::writeGenerated(tmp.path(), i, 31);
        const kit::CliResult imported =
            kit::cli(QStringList{u"import"_s, u"--db"_s, e.where()} + files);
        QVERIFY2(imported.exitCode <= 1, imported.err.constData());

        // The role's connection: a login of the role on PostgreSQL, the program's connection
        // with a register user of the role on SQLite.
        QString error;
        std::map<QString, std::unique_ptr<Connection>> as;
        for (const auto& r : roles) {
            const QString name = kit::runClerk(QLatin1String(r.base));
            const QString role = QString::fromUtf16(r.role);
            auto c = std::make_unique<Connection>();
            if (e.isPostgres()) {
                const kit::CliResult add = kit::cli(
                    {u"register"_s, u"adduser"_s, name, role, u"--db"_s, e.where()}, "pw\n");
                QVERIFY2(add.exitCode == 0, add.err.constData());
                QVERIFY(c->open(*parseWhere(e.whereAs(name)), Purpose::Write));
            } else {
                QVERIFY(c->open(*parseWhere(e.where()), Purpose::Write));
                c->setRegisterUser(name, role);
            }
            as[role] = std::move(c);
        }
        Connection& chief = *as[u"主管"_s];
        int number = 0;
        for (const auto& r : roles) {
            const StatusRole role = statusRoleOf(QString::fromUtf16(r.role));
            for (const auto& s : steps) {
                ++number;
                const QString from = QString::fromUtf16(s.from), to = QString::fromUtf16(s.to);
                const QString row = u"%1 %2→%3"_s.arg(QString::fromUtf16(r.role), from, to);
                QSqlQuery set(chief.db());
                set.prepare(u"UPDATE application SET status = ? WHERE regnum = ?"_s);
                set.addBindValue(from);
                set.addBindValue(number);
                QVERIFY2(set.exec(), qPrintable(row + set.lastError().text()));
                const bool allowed = role == StatusRole::Chief   ? s.chief
                                     : role == StatusRole::Clerk ? s.clerk
                                                                 : false;
                QCOMPARE(!refusedStep(role, from, to), allowed);  // the program's rule
                QSqlQuery q(as[QString::fromUtf16(r.role)]->db());
                q.prepare(u"UPDATE application SET status = ?, remark = ? WHERE regnum = ?"_s);
                q.addBindValue(to);
                q.addBindValue(u"備註 %1"_s.arg(number));
                q.addBindValue(number);
                const bool done = q.exec();
                QVERIFY2(done == allowed, qPrintable(row + u": "_s + q.lastError().text()));
                if (!allowed) {
                    // Refused in Chinese: the rule's message (a viewer on PostgreSQL has no
                    // grant at all).
                    const QString why = q.lastError().databaseText();
                    QVERIFY2(why.contains(*refusedStep(role, from, to)) ||
                                 (e.isPostgres() && role == StatusRole::Viewer &&
                                  why.contains(u"permission denied"_s)),
                             qPrintable(row + u": "_s + why));
                }
            }
        }
        // Each change in the history (the chief's settings of the starting status too), by the
        // user who made it; a refused step left nothing.
        QSqlDatabase admin = e.connect();
        QCOMPARE(valueOf(admin, u"SELECT count(*) FROM status_history WHERE new_remark LIKE '備註%'"_s)
                     .toInt(),
                 int(std::count_if(std::begin(steps), std::end(steps),
                                   [](const auto& s) { return s.clerk; }) +
                     std::count_if(std::begin(steps), std::end(steps),
                                   [](const auto& s) { return s.chief; })));
        if (!e.isPostgres()) return;
        QCOMPARE(valueOf(admin, u"SELECT count(DISTINCT db_user) FROM status_history"_s), u"2"_s);
    }

    // PostgreSQL: what the grants and triggers refuse to each role by direct SQL, in order on
    // one register, and what still works.
    void serverRules() {
        const QString engine = sqltest::kPostgres;
        kit::Engine e(engine);
        QVERIFY2(e.ok(), qPrintable(e.error()));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, e.where()}).exitCode, 0);
        const QString v = kit::runClerk(u"rv"_s), c = kit::runClerk(u"rc"_s),
                      m = kit::runClerk(u"rm"_s);
        for (const auto& [user, role] : {std::pair{v, u"檢視"_s}, {c, u"承辦"_s}, {m, u"主管"_s}})
            QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, user, role, u"--db"_s, e.where()}, "pw\n")
                         .exitCode,
                     0);
        QTemporaryDir tmp;
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.whereAs(c), kit::writeGenerated(tmp.path(), 1),
                           kit::writeGenerated(tmp.path(), 2)})
                     .exitCode,
                 0);
        QString error;
        std::map<QString, std::unique_ptr<Connection>> as;
        for (const QString& user : {v, c, m}) {
            as[user] = std::make_unique<Connection>();
            QVERIFY(as[user]->open(*parseWhere(e.whereAs(user)), Purpose::Write));
        }
        const QByteArray own = "direct file";
        const struct {
            QString user;
            QStringList sql;  // more than one: in one transaction
            const char16_t* refused;  // what the refusal says; nullptr: it works
        } cases[] = {
            {v, {u"UPDATE application SET status = '審查中' WHERE regnum = 1"_s}, u"permission denied"},
            {v, {insertApplication("v", shaOf("v"))}, u"permission denied"},
            {v, {u"DELETE FROM application WHERE regnum = 2"_s}, u"permission denied"},
            {c, {u"UPDATE application SET company = 'x' WHERE regnum = 1"_s}, u"permission denied"},
            {c, {u"UPDATE application SET clerk = 'other' WHERE regnum = 1"_s}, u"permission denied"},
            {c, {u"UPDATE application SET file_bytes = '\\x00' WHERE regnum = 1"_s}, u"permission denied"},
            {c, {u"UPDATE factories SET regnum = 2 WHERE regnum = 1"_s}, u"permission denied"},
            {c, {u"DELETE FROM factories WHERE regnum = 1"_s}, u"permission denied"},
            {c, {factoryRow(u"1"_s, 99)}, u"同一交易"},
            {c, {insertApplication("bad", shaOf("other bytes"))}, u"SHA-256"},
            {c, {insertApplication("n", shaOf("n"), u"regnum"_s, u"100"_s)}, u"permission denied"},
            {c, {insertApplication("k", shaOf("k"), u"clerk"_s, u"'other'"_s)}, u"permission denied"},
            {c, {insertApplication("s", shaOf("s"), u"status"_s, u"'核准'"_s)}, u"permission denied"},
            {c, {u"UPDATE register_counter SET last_regnum = 50"_s}, u"permission denied"},
            {c, {u"INSERT INTO status_history (regnum, event, db_user) VALUES (1, 'change', 'x')"_s},
             u"permission denied"},
            {c, {u"DELETE FROM register_intake"_s}, u"permission denied"},
            // A temporary table of the counter's or the intake's name changes nothing.
            {c,
             {u"CREATE TEMP TABLE register_intake (regnum BIGINT, xact xid8)"_s,
              u"INSERT INTO register_intake VALUES (1, pg_current_xact_id())"_s,
              factoryRow(u"1"_s, 98)},
             u"同一交易"},
            {c,
             {u"CREATE TEMP TABLE register_counter (id INT, last_regnum BIGINT)"_s,
              u"INSERT INTO register_counter VALUES (1, 1000)"_s,
              u"WITH a AS ("_s + insertApplication(own, shaOf(own)) +
                  u" RETURNING regnum) "_s + factoryRow(u"(SELECT regnum FROM a)"_s, 1).mid(0)},
             nullptr},
            {c, {u"UPDATE application SET status = '審查中' WHERE regnum = 1"_s}, nullptr},
            {c, {u"UPDATE application SET status = '核准' WHERE regnum = 1"_s}, u"只能由主管決定"},
            {m, {u"UPDATE application SET status = '核准', remark = '准' WHERE regnum = 1"_s}, nullptr},
            {c, {u"UPDATE application SET status = '審查中' WHERE regnum = 1"_s}, u"只能由主管重新開啟"},
            {c, {u"UPDATE application SET remark = '已通知' WHERE regnum = 1"_s}, nullptr},
            {m, {u"UPDATE application SET status = '收件' WHERE regnum = 1"_s}, u"只能改為審查中"},
            {m, {u"UPDATE application SET status = '審查中' WHERE regnum = 1"_s}, nullptr},
            {m, {u"UPDATE application SET company = 'x' WHERE regnum = 1"_s}, u"permission denied"},
            {m, {u"DELETE FROM factories WHERE regnum = 1"_s}, u"只能與申請案一起刪除"},
            {m,
             {u"SET CONSTRAINTS ALL IMMEDIATE"_s, u"DELETE FROM series_models WHERE regnum = 1"_s},
             u"只能與申請案一起刪除"},
            {m,
             {u"CREATE TEMP TABLE application (regnum BIGINT)"_s,
              u"DELETE FROM factories WHERE regnum = 1"_s},
             u"只能與申請案一起刪除"},
            {m, {u"UPDATE status_history SET db_user = 'x'"_s}, u"permission denied"},
            {m, {u"DELETE FROM status_history"_s}, u"permission denied"},
            {m, {u"DELETE FROM application WHERE regnum = 2"_s}, nullptr},
        };
        int n = 0;
        for (const auto& k : cases) {
            ++n;
            Connection& conn = *as[k.user];
            QSqlQuery q(conn.db());
            const bool several = k.sql.size() > 1;
            if (several) QVERIFY(q.exec(u"BEGIN"_s));
            bool ok = true;
            QString why;
            for (const QString& sql : k.sql) {
                if (!q.exec(sql)) {
                    ok = false;
                    why = q.lastError().databaseText();
                    break;
                }
            }
            // What a transaction's end checks (the deferred list check) refuses its commit.
            if (several && ok && !q.exec(u"COMMIT"_s)) {
                ok = false;
                why = q.lastError().databaseText();
            }
            if (several && !ok) q.exec(u"ROLLBACK"_s);
            const QString row = u"case %1 (%2): %3"_s.arg(n).arg(k.user, k.sql.last().left(80));
            QVERIFY2(ok == !k.refused, qPrintable(row + u" -> "_s + why));
            if (k.refused)
                QVERIFY2(why.contains(QString::fromUtf16(k.refused)), qPrintable(row + u" -> "_s + why));
        }
        QSqlDatabase admin = e.connect();
        // The direct registration: the counter's next number, the clerk's own name, its list.
        QCOMPARE(valueOf(admin, u"SELECT regnum || ' ' || (clerk = '%1') FROM application WHERE "
                               "file_bytes = 'direct file'::bytea"_s.arg(c)),
                 u"3 true"_s);
        QCOMPARE(valueOf(admin, u"SELECT count(*) FROM factories WHERE regnum = 3"_s), u"1"_s);
        QCOMPARE(valueOf(admin, u"SELECT last_regnum FROM register_counter"_s), u"3"_s);
        // The deletion took the lists and left a history row of its own; the history of 1 is
        // each change with its user.
        QCOMPARE(valueOf(admin, u"SELECT count(*) FROM factories WHERE regnum = 2"_s), u"0"_s);
        QCOMPARE(valueOf(admin, u"SELECT event || ' ' || old_status || ' ' || (db_user = '%1') "
                               "FROM status_history WHERE regnum = 2"_s.arg(m)),
                 u"delete 收件 true"_s);
        QSqlQuery h(admin);
        QVERIFY(h.exec(u"SELECT old_status || '>' || new_status || ' ' || coalesce(new_remark, '') "
                       "|| ' ' || CASE db_user WHEN '%1' THEN 'c' WHEN '%2' THEN 'm' END FROM "
                       "status_history WHERE regnum = 1 ORDER BY id"_s.arg(c, m)));
        QStringList history;
        while (h.next()) history << h.value(0).toString();
        QCOMPARE(history, (QStringList{u"收件>審查中  c"_s, u"審查中>核准 准 m"_s,
                                       u"核准>核准 已通知 c"_s, u"核准>審查中 已通知 m"_s}));

        // The find command shows the history of a deleted application too.
        const kit::CliResult found = kit::cli(
            {u"find"_s, u"--db"_s, e.whereAs(v), u"--number"_s, u"2"_s, u"--history"_s, u"--json"_s});
        QCOMPARE(found.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(found.out).object();
        QVERIFY(o.value(u"application"_s).isNull());
        QCOMPARE(o.value(u"history"_s).toArray().size(), 1);
    }

    // Numbers without gaps on both engines: a rolled back registration and a duplicate take
    // none, the next file the next number.
    void numbersWithoutGaps_data() { sqltest::addEngineRows(); }
    void numbersWithoutGaps() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        const QString first = kit::writeGenerated(tmp.path(), 1, 41);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), first,
                           kit::writeGenerated(tmp.path(), 2, 41)})
                     .exitCode,
                 0);
        QString error;
        Connection c;
        QVERIFY(c.open(*parseWhere(e.where()), Purpose::Write));
        QStringList cols{u"sha256"_s, u"file_bytes"_s, u"kind_raw"_s, u"kind"_s, u"kind_code"_s};
        for (const FieldColumn& f : fieldColumns()) cols << f.column + u"_raw"_s << f.column;
        if (!e.isPostgres()) cols << u"clerk"_s;
        QVERIFY(c.begin());
        QSqlQuery q(c.db());
        QVERIFY(q.prepare(u"INSERT INTO application (%1) VALUES (%2)"_s.arg(
            cols.join(u','), QStringList(cols.size(), u"?"_s).join(u','))));
        const QByteArray bytes = "rolled back";
        q.addBindValue(QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        q.addBindValue(bytes);
        for (qsizetype i = 2; i < cols.size(); ++i)
            q.addBindValue(cols[i].endsWith(u"_raw"_s) ? QVariant(QByteArray("1"))
                                                       : QVariant(u"1"_s));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.finish();
        c.rollback();
        const kit::CliResult next = kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, first,
                                              kit::writeGenerated(tmp.path(), 3, 41)});
        QCOMPARE(next.exitCode, 0);
        QSqlDatabase admin = e.connect();
        QCOMPARE(valueOf(admin, u"SELECT count(*) || ' ' || max(regnum) FROM application"_s),
                 u"3 3"_s);
        QCOMPARE(valueOf(admin, u"SELECT last_regnum FROM register_counter"_s), u"3"_s);
    }

    // The status command: the rule, the history, the exit codes.
    void statusCommand_data() { sqltest::addEngineRows(); }
    void statusCommand() {
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), kit::writeGenerated(tmp.path(), 4)})
                     .exitCode,
                 0);
        const QString c = kit::runClerk(u"sc"_s);
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, c, u"承辦"_s, u"--db"_s, e.where()}, "pw\n")
                     .exitCode,
                 0);
        // On SQLite the running user is the clerk and must be one of the register's users now;
        // on PostgreSQL the login is.
        const QString clerkWhere = e.isPostgres() ? e.whereAs(c) : e.where();
        const auto status = [&](const QStringList& args) {
            return kit::cli(QStringList{u"status"_s, u"--db"_s, clerkWhere} + args);
        };
        if (!e.isPostgres()) {
            const kit::CliResult stranger = status({u"1"_s, u"審查中"_s});
            QCOMPARE(stranger.exitCode, 2);
            QVERIFY2(QString::fromUtf8(stranger.err).contains(u"不是此登記資料庫的使用者"_s),
                     stranger.err.constData());
            return;  // the running user is no clerk here: the rest is PostgreSQL's
        }
        QCOMPARE(status({u"1"_s, u"審查中"_s, u"--remark"_s, u"看過"_s}).exitCode, 0);
        const kit::CliResult decide = status({u"1"_s, u"核准"_s});
        QCOMPARE(decide.exitCode, 2);
        QVERIFY2(QString::fromUtf8(decide.err).contains(u"核准與退件只能由主管決定"_s),
                 decide.err.constData());
        QCOMPARE(status({u"1"_s, u"完成"_s}).exitCode, 64);
        QCOMPARE(status({u"9"_s, u"審查中"_s}).exitCode, 2);
        QCOMPARE(status({u"1"_s}).exitCode, 64);
        QCOMPARE(status({u"1"_s, u"審查中"_s, u"--remark"_s}).exitCode, 64);
        const kit::CliResult shown =
            kit::cli({u"find"_s, u"--db"_s, e.where(), u"--number"_s, u"1"_s, u"--history"_s});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(QString::fromUtf8(shown.out).contains(u"收件 → 審查中  備註：看過"_s),
                 shown.out.constData());
        QCOMPARE(kit::cli({u"find"_s, u"--db"_s, e.where(), u"--history"_s}).exitCode, 64);
    }
};

QTEST_GUILESS_MAIN(TestRegisterRules)
#include "test_RegisterRules.moc"
