#include "register/RegisterSchema.h"

#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace rpt::reg {
namespace {

// The rights are the user component's bits: query; add, modify, query; all four.
const ClerkRole kRoles[] = {
    {u"檢視", "rpt1106_viewer", urQuery},
    {u"承辦", "rpt1106_clerk", urAdd | urModify | urQuery},
    {u"主管", "rpt1106_chief", urAll},
};
const char* const kRoleAliases[] = {"viewer", "clerk", "chief"};

QStringList version1(Engine e) {
    const bool pg = e == Engine::Postgres;
    // Text in byte order on both engines, so that a prefix is the range [p, p + U+10FFFF)
    // whatever the database's locale, and a plain index serves it.
    const QString text =
        pg ? QStringLiteral("TEXT COLLATE \"C\" NOT NULL") : QStringLiteral("TEXT NOT NULL");
    const QString blob = pg ? QStringLiteral("BYTEA NOT NULL") : QStringLiteral("BLOB NOT NULL");
    QStringList s;
    s << QStringLiteral("CREATE TABLE register_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    QString app;
    if (pg) {
        s << QStringLiteral("CREATE SEQUENCE register_number_seq");
        app = QStringLiteral(
            "CREATE TABLE application (\n"
            "  regnum BIGINT PRIMARY KEY DEFAULT nextval('register_number_seq'),\n"
            "  received_at TIMESTAMPTZ NOT NULL DEFAULT now(),\n"
            "  received_roc CHAR(7) NOT NULL DEFAULT lpad((to_char(now(), 'YYYYMMDD')::int - "
            "19110000)::text, 7, '0'),\n"
            "  clerk TEXT NOT NULL DEFAULT session_user,\n");
    } else {
        app = QStringLiteral(
            "CREATE TABLE application (\n"
            "  regnum INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\n"
            "  received_roc TEXT NOT NULL DEFAULT (printf('%07d', strftime('%Y%m%d', 'now', "
            "'localtime') - 19110000)),\n"
            "  clerk TEXT NOT NULL,\n");
    }
    QStringList quoted;
    for (const QString& st : statuses()) quoted << u'\'' + st + u'\'';
    app += QStringLiteral("  sha256 CHAR(64) NOT NULL UNIQUE,\n  file_bytes ") + blob +
           QStringLiteral(",\n  kind_raw ") + blob + QStringLiteral(",\n  kind ") + text +
           QStringLiteral(",\n  kind_code CHAR(1) NOT NULL,\n");
    for (const FieldColumn& f : fieldColumns())
        app += QStringLiteral("  %1_raw %2,\n  %1 %3,\n").arg(f.column, blob, text);
    app +=
        QStringLiteral(
            "  check_message TEXT,\n  status TEXT NOT NULL DEFAULT '%1' CHECK (status IN (%2)),\n"
            // No remark is null: the clerks' window stores an emptied text as null.
            "  remark TEXT,\n"
            "  CHECK (length(received_roc) = 7)\n)")
            .arg(QString::fromUtf8(kStatusReceived), quoted.join(u','));
    s << app;
    for (const DetailTable& d : detailTables()) {
        QString t =
            QStringLiteral(
                "CREATE TABLE %1 (\n  regnum BIGINT NOT NULL REFERENCES application(regnum) "
                "ON DELETE CASCADE,\n  pos INTEGER NOT NULL,\n")
                .arg(d.table);
        for (const QString& c : d.columns)
            t += QStringLiteral("  %1_raw %2,\n  %1 %3,\n").arg(c, blob, text);
        t += QStringLiteral("  PRIMARY KEY (regnum, pos)\n)");
        s << t;
    }
    // The clerks, as the framework's logon reads them: a role table with the right bits and a
    // user table naming each clerk's role. On SQLite the password column holds the logon's
    // Argon2id hash (the file has no server to check anything); on PostgreSQL it stays empty,
    // as the server checks the clerk's own database role.
    s << QStringLiteral("CREATE TABLE clerk_role (role TEXT PRIMARY KEY, rights INTEGER NOT NULL)")
      << QStringLiteral(
             "CREATE TABLE clerk (name TEXT PRIMARY KEY, role TEXT NOT NULL REFERENCES "
             "clerk_role(role), password TEXT)");
    for (const ClerkRole& r : kRoles)
        s << QStringLiteral("INSERT INTO clerk_role (role, rights) VALUES ('%1', %2)")
                 .arg(QString::fromUtf16(r.name))
                 .arg(r.rights);
    s << QStringLiteral("CREATE INDEX application_regno ON application (regno)")
      << QStringLiteral("CREATE INDEX application_company ON application (company)")
      << QStringLiteral("CREATE INDEX application_received ON application (received_roc)")
      << QStringLiteral("CREATE INDEX application_status ON application (status)");
    if (pg) {
        for (const ClerkRole& r : kRoles)
            // Roles belong to the whole server, which the upgrade's lock (one database) does
            // not cover: a role another database's init made at the same moment is taken.
            s << QStringLiteral(
                     "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') "
                     "THEN CREATE ROLE %1 NOLOGIN; END IF; "
                     "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                     .arg(QLatin1String(r.pgRole));
        QStringList tables = {QStringLiteral("application")};
        for (const DetailTable& d : detailTables()) tables << d.table;
        const QString all = tables.join(QStringLiteral(", "));
        const QString viewer = QLatin1String(kRoles[0].pgRole);
        const QString clerk = QLatin1String(kRoles[1].pgRole);
        const QString chief = QLatin1String(kRoles[2].pgRole);
        // What a clerk may write into a row: not the number, the time, the file (after it is
        // registered) or who took it, which the server fills in.
        QStringList changeable;
        changeable << QStringLiteral("kind_raw") << QStringLiteral("kind")
                   << QStringLiteral("kind_code");
        for (const FieldColumn& f : fieldColumns())
            changeable << f.column + QStringLiteral("_raw") << f.column;
        changeable << QStringLiteral("check_message") << QStringLiteral("status")
                   << QStringLiteral("remark");
        const QString cols = changeable.join(QStringLiteral(", "));
        QStringList detailTablesList;
        for (const DetailTable& d : detailTables()) detailTablesList << d.table;
        const QString details = detailTablesList.join(QStringLiteral(", "));
        s << QStringLiteral("REVOKE ALL ON register_meta, clerk, clerk_role, %1 FROM PUBLIC")
                 .arg(all)
          << QStringLiteral("REVOKE ALL ON SEQUENCE register_number_seq FROM PUBLIC")
          << QStringLiteral("GRANT SELECT ON register_meta, clerk, clerk_role, %1 TO %2, %3, %4")
                 .arg(all, viewer, clerk, chief)
          << QStringLiteral("GRANT INSERT (sha256, file_bytes, %1) ON application TO %2, %3")
                 .arg(cols, clerk, chief)
          << QStringLiteral("GRANT INSERT ON %1 TO %2, %3").arg(details, clerk, chief)
          << QStringLiteral("GRANT UPDATE (%1) ON application TO %2, %3").arg(cols, clerk, chief)
          << QStringLiteral("GRANT UPDATE ON %1 TO %2, %3").arg(details, clerk, chief)
          << QStringLiteral("GRANT DELETE ON %1 TO %2").arg(all, chief)
          << QStringLiteral("GRANT USAGE ON SEQUENCE register_number_seq TO %1, %2")
                 .arg(clerk, chief);
    }
    s << QStringLiteral("INSERT INTO register_meta (name, value) VALUES ('schema_version', '0')");
    return s;
}

// The searches of equal values (business number, status) read in register-number order through
// their index, so that each packet goes on after the last number read at the cost of its own
// rows. An index of SQLite holds the row's number after the value already; PostgreSQL's orders
// equal values by their place in the table, so it gets the number as a second column.
QStringList searchInNumberOrder(Engine engine) {
    if (engine != Engine::Postgres) return {};
    return {QStringLiteral("DROP INDEX application_regno"),
            QStringLiteral("DROP INDEX application_status"),
            QStringLiteral("CREATE INDEX application_regno_number ON application (regno, regnum)"),
            QStringLiteral(
                "CREATE INDEX application_status_number ON application (status, regnum)")};
}

const Migration kMigrations[] = {
    {1, version1},
    {2, searchInNumberOrder},
};

}  // namespace

std::span<const Migration> migrations() {
    return kMigrations;
}

std::span<const ClerkRole> clerkRoles() {
    return kRoles;
}

const ClerkRole* findClerkRole(const QString& name) {
    for (size_t i = 0; i < std::size(kRoles); ++i)
        if (name == QString::fromUtf16(kRoles[i].name) || name == QLatin1String(kRoleAliases[i]))
            return &kRoles[i];
    return nullptr;
}

int schemaVersion(Connection& c, QString* error) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    const QString exists =
        c.isPostgres()
            ? QStringLiteral(
                  "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND "
                  "tablename = 'register_meta'")
            : QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                  "'register_meta'");
    if (!q.exec(exists) || !q.next()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return -1;
    }
    if (q.value(0).toInt() == 0) return 0;
    if (!q.exec(QStringLiteral("SELECT value FROM register_meta WHERE name = 'schema_version'"))) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q.lastError()));
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool upgradeSchema(Connection& c, QString* error, bool* changed, std::span<const Migration> steps) {
    if (changed) *changed = false;
    const int from = schemaVersion(c, error);
    if (from < 0) return false;
    const int latest = steps.empty() ? 0 : steps.back().version;
    if (from > latest) {
        *error = QString::fromUtf16(msg::kNewerSchema).arg(from).arg(latest);
        return false;
    }
    if (from == latest) return true;
    if (!c.begin()) {
        *error = QString::fromUtf16(msg::kUpgradeFailed).arg(c.transactionError());
        return false;
    }
    // Two administrators upgrading at once: the second waits here and then finds it done.
    QSqlQuery q(c.db());
    if (c.isPostgres()) q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(11060001)"));
    const int again = schemaVersion(c, error);
    if (again < 0 || again > from) {
        c.rollback();
        return again >= 0 ? upgradeSchema(c, error, changed, steps) : false;
    }
    for (const Migration& m : steps) {
        if (m.version <= from) continue;
        for (const QString& statement : m.statements(c.engine())) {
            if (!q.exec(statement)) {
                *error = QString::fromUtf16(msg::kUpgradeFailed).arg(sqlErrorText(q.lastError()));
                c.rollback();
                return false;
            }
        }
        q.prepare(
            QStringLiteral("UPDATE register_meta SET value = ? WHERE name = 'schema_version'"));
        q.addBindValue(QString::number(m.version));
        if (!q.exec()) {
            *error = QString::fromUtf16(msg::kUpgradeFailed).arg(sqlErrorText(q.lastError()));
            c.rollback();
            return false;
        }
    }
    if (!c.commit()) {
        *error = QString::fromUtf16(msg::kUpgradeFailed).arg(c.transactionError());
        c.rollback();
        return false;
    }
    if (changed) *changed = true;
    return true;
}

bool ensureSchema(Connection& c, bool mayUpgrade, QString* error) {
    const int v = schemaVersion(c, error);
    if (v < 0) return false;
    if (v == kSchemaVersion) return true;
    if (v > kSchemaVersion) {
        *error = QString::fromUtf16(msg::kNewerSchema).arg(v).arg(kSchemaVersion);
        return false;
    }
    if (mayUpgrade) return upgradeSchema(c, error);
    *error = v == 0 ? QString::fromUtf16(msg::kNoSchema)
                    : QString::fromUtf16(msg::kOlderSchema).arg(v).arg(kSchemaVersion);
    return false;
}

}  // namespace rpt::reg
