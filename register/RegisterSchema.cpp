#include "register/RegisterSchema.h"

#include "framework/data/FailureText.h"
#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"
#include "register/RegisterStatus.h"
#include "register/RegisterSummary.h"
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
// Matched to kRoles by index, so both arrays need the same length and order.
const char* const kRoleAliases[] = {"viewer", "clerk", "chief"};

// Lists the statements in the order in which they must run: a table comes before those that refer
// to it, and roles come before their grants. The field and detail columns come from the shared
// lists, so both engines get the same ones.
QStringList version1(Engine e) {
    const bool pg = e == Engine::Postgres;
    // Text in byte order on both engines, so that a prefix is the range [p, p + U+10FFFF)
    // whatever the database's locale, and a plain index serves it.
    const QString text =
        pg ? QStringLiteral("TEXT COLLATE \"C\" NOT NULL") : QStringLiteral("TEXT NOT NULL");
    const QString blob = pg ? QStringLiteral("BYTEA NOT NULL") : QStringLiteral("BLOB NOT NULL");
    QStringList s;
    // schemaVersion takes the presence of this table as the sign that a register exists.
    s << QStringLiteral("CREATE TABLE register_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    QString app;
    if (pg) {
        // The sequence has to exist before the table whose default calls it.
        s << QStringLiteral("CREATE SEQUENCE register_number_seq");
        // The ROC date is the Gregorian date as a number less 19110000: 20240315 gives 1130315,
        // and 19991231 gives 881231, padded to 0881231. The clerk defaults to the session's user,
        // so an insert need not name one.
        app = QStringLiteral(
            "CREATE TABLE application (\n"
            "  regnum BIGINT PRIMARY KEY DEFAULT nextval('register_number_seq'),\n"
            "  received_at TIMESTAMPTZ NOT NULL DEFAULT now(),\n"
            "  received_roc CHAR(7) NOT NULL DEFAULT lpad((to_char(now(), 'YYYYMMDD')::int - "
            "19110000)::text, 7, '0'),\n"
            "  clerk TEXT NOT NULL DEFAULT session_user,\n");
    } else {
        // AUTOINCREMENT keeps the number of a deleted row from being given out again. The clerk
        // has no default here, so every insert must supply one.
        app = QStringLiteral(
            "CREATE TABLE application (\n"
            "  regnum INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),\n"
            "  received_roc TEXT NOT NULL DEFAULT (printf('%07d', strftime('%Y%m%d', 'now', "
            "'localtime') - 19110000)),\n"
            "  clerk TEXT NOT NULL,\n");
    }
    // The allowed values come from the same list that validCriteria searches, so a status that can
    // be stored can also be searched for.
    QStringList quoted;
    for (const QString& st : statuses()) quoted << u'\'' + st + u'\'';
    app += QStringLiteral("  sha256 CHAR(64) NOT NULL UNIQUE,\n  file_bytes ") + blob +
           QStringLiteral(",\n  kind_raw ") + blob + QStringLiteral(",\n  kind ") + text +
           QStringLiteral(",\n  kind_code CHAR(1) NOT NULL,\n");
    // Each field takes two columns, the raw bytes under the name with _raw and the readable text
    // under the plain name.
    for (const FieldColumn& f : fieldColumns())
        app += QStringLiteral("  %1_raw %2,\n  %1 %3,\n").arg(f.column, blob, text);
    // The markers are filled before this piece is joined on, because the SQLite defaults already
    // in app hold percent signs of their own.
    app +=
        QStringLiteral(
            "  check_message TEXT,\n  status TEXT NOT NULL DEFAULT '%1' CHECK (status IN (%2)),\n"
            // No remark is null: the clerks' window stores an emptied text as null.
            "  remark TEXT,\n"
            "  CHECK (length(received_roc) = 7)\n)")
            .arg(QString::fromUtf8(kStatusReceived), quoted.join(u','));
    s << app;
    // A detail row is identified by its application and its position, so a position can occur once
    // per application. Deleting the application removes its detail rows with it.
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
        // The application table and its detail tables are named together for the rights that cover
        // whole tables.
        QStringList tables = {QStringLiteral("application")};
        for (const DetailTable& d : detailTables()) tables << d.table;
        const QString all = tables.join(QStringLiteral(", "));
        const QString viewer = QLatin1String(kRoles[0].pgRole);
        const QString clerk = QLatin1String(kRoles[1].pgRole);
        const QString chief = QLatin1String(kRoles[2].pgRole);
        // What a clerk may write into a row: not the number, the time, the file (after it is
        // registered) or who took it, which the server fills in.
        QStringList changeable;
        // This list serves both the INSERT and the UPDATE grant below. A column added to
        // application later stays closed to clerks unless a grant names it.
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
        // Public rights are withdrawn before the grants. All three roles may read; clerk and chief
        // may also insert and update, and only the chief may delete. The INSERT grant adds sha256
        // and file_bytes to the changeable columns while the UPDATE grant does not, which fixes
        // the file once it is registered. Inserting also needs the right to the sequence, since
        // the default of regnum draws on it with the inserting user's rights.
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
    // Starts at 0 because upgradeSchema updates this row after the step; without the row that
    // UPDATE would change nothing and the version would stay unrecorded.
    s << QStringLiteral("INSERT INTO register_meta (name, value) VALUES ('schema_version', '0')");
    return s;
}

// The status history and the register-number counter. The history has no foreign key: a
// deleted application keeps its history, and its deletion is a row of its own.
QStringList version2(Engine e) {
    const bool pg = e == Engine::Postgres;
    QStringList s;
    s << QStringLiteral(
             "CREATE TABLE status_history (\n"
             "  id %1,\n"
             "  regnum BIGINT NOT NULL,\n"
             "  event TEXT NOT NULL CHECK (event IN ('change', 'delete')),\n"
             "  old_status TEXT,\n  new_status TEXT,\n  old_remark TEXT,\n  new_remark TEXT,\n"
             "  db_user TEXT NOT NULL,\n"
             "  changed_at %2,\n"
             "  token TEXT UNIQUE\n)")
             .arg(pg ? QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                     : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                  pg ? QStringLiteral("TIMESTAMPTZ NOT NULL DEFAULT now()")
                     : QStringLiteral(
                           "TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"))
      << QStringLiteral("CREATE INDEX status_history_regnum ON status_history (regnum, id)")
      << QStringLiteral(
             "CREATE INDEX status_history_status ON status_history (new_status, changed_at)")
      << QStringLiteral(
             "CREATE TABLE register_counter (id INTEGER PRIMARY KEY CHECK (id = 1), "
             "last_regnum BIGINT NOT NULL)")
      << QStringLiteral(
             "INSERT INTO register_counter (id, last_regnum) SELECT 1, coalesce(max(regnum), 0) "
             "FROM application");
    if (pg) {
        // The number comes from the counter (the insert trigger), no longer from a sequence
        // that a refused insert advances. register_intake names the applications being
        // registered by each open transaction, for the lists' check; only the triggers write it.
        s << QStringLiteral("ALTER TABLE application ALTER COLUMN regnum DROP DEFAULT")
          << QStringLiteral("DROP SEQUENCE register_number_seq")
          << QStringLiteral(
                 "CREATE TABLE register_intake (regnum BIGINT PRIMARY KEY, xact xid8 NOT NULL)")
          << QStringLiteral("CREATE INDEX register_intake_xact ON register_intake (xact)");
    } else {
        // SQLite's own numbering goes on from the counter (the insert trigger checks that).
        s << QStringLiteral(
            "UPDATE sqlite_sequence SET seq = (SELECT last_regnum FROM register_counter) "
            "WHERE name = 'application'");
    }
    return s;
}

// What the current version defines besides its tables, stated so that it can run again at any
// time: after the steps of an upgrade, and by the administrator's init or upgrade on a register
// already current, which puts back what a restore onto a new server leaves out (the roles and
// clerks' logins, the grants, the functions and triggers).
QStringList sqliteRules() {
    const QString changed = QStringLiteral(
        "WHEN OLD.status IS NOT NEW.status OR OLD.remark IS NOT NEW.remark");
    QStringList s;
    for (const char* t : {"application_number", "application_step", "application_history",
                          "application_deleted", "status_history_kept",
                          "status_history_kept_delete"})
        s << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t));
    s << QStringLiteral(
             "CREATE TRIGGER application_number AFTER INSERT ON application BEGIN\n"
             "  SELECT RAISE(ABORT, 'register number not taken from register_counter') WHERE\n"
             "    NEW.regnum <> (SELECT last_regnum + 1 FROM register_counter);\n"
             "  UPDATE register_counter SET last_regnum = NEW.regnum;\nEND")
      << QStringLiteral(
             "CREATE TRIGGER application_step BEFORE UPDATE OF status, remark ON application "
             "%1 BEGIN\n  SELECT rpt1106_check_step(OLD.status, NEW.status);\nEND")
             .arg(changed)
      << QStringLiteral(
             "CREATE TRIGGER application_history AFTER UPDATE OF status, remark ON application "
             "%1 BEGIN\n"
             "  INSERT INTO status_history (regnum, event, old_status, new_status, old_remark, "
             "new_remark, db_user, token) VALUES (NEW.regnum, 'change', OLD.status, NEW.status, "
             "OLD.remark, NEW.remark, rpt1106_user(), rpt1106_token());\nEND")
             .arg(changed)
      << QStringLiteral(
             "CREATE TRIGGER application_deleted AFTER DELETE ON application BEGIN\n"
             "  INSERT INTO status_history (regnum, event, old_status, old_remark, db_user, "
             "token) VALUES (OLD.regnum, 'delete', OLD.status, OLD.remark, rpt1106_user(), "
             "rpt1106_token());\nEND")
      << QStringLiteral(
             "CREATE TRIGGER status_history_kept BEFORE UPDATE ON status_history BEGIN\n"
             "  SELECT RAISE(ABORT, 'status_history is append-only');\nEND")
      << QStringLiteral(
             "CREATE TRIGGER status_history_kept_delete BEFORE DELETE ON status_history BEGIN\n"
             "  SELECT RAISE(ABORT, 'status_history is append-only');\nEND");
    return s;
}

// The clerks' group roles, and each clerk of the register a login in the group of the clerk's
// role.
QStringList pgRoles() {
    QStringList s;
    for (const ClerkRole& r : kRoles)
        s << QStringLiteral(
                 "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') "
                 "THEN CREATE ROLE %1 NOLOGIN; END IF; "
                 "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                 .arg(QLatin1String(r.pgRole));
    // Each clerk of the register has a login in the clerk's role (a new server's has no
    // password: the administrator sets it again). Only names of the register's own form.
    QStringList cases;
    for (const ClerkRole& r : kRoles)
        cases << QStringLiteral("WHEN '%1' THEN '%2'")
                     .arg(QString::fromUtf16(r.name), QLatin1String(r.pgRole));
    s << QStringLiteral(
             "DO $$ DECLARE r record; g text; BEGIN\n"
             "FOR r IN SELECT name, role FROM clerk LOOP\n"
             "  g := CASE r.role %1 END;\n"
             "  CONTINUE WHEN g IS NULL OR r.name !~ '^[a-z][a-z0-9_]{0,62}$';\n"
             "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = r.name) THEN\n"
             "    EXECUTE format('CREATE ROLE %I LOGIN', r.name);\n"
             "  END IF;\n"
             "  IF NOT pg_has_role(r.name, g, 'MEMBER') THEN\n"
             "    EXECUTE format('GRANT %I TO %I', g, r.name);\n"
             "  END IF;\n"
             "END LOOP; END $$")
             .arg(cases.join(u' '));

    return s;
}

// What each role may do on the register's tables; lists: the detail tables, joined.
QStringList pgGrants(const QString& lists) {
    QStringList s;
    const QString viewer = QLatin1String(kRoles[0].pgRole);
    const QString clerk = QLatin1String(kRoles[1].pgRole);
    const QString chief = QLatin1String(kRoles[2].pgRole);
    const QString roles = QStringList{viewer, clerk, chief}.join(QStringLiteral(", "));
    // What a clerk writes into a new row: the file and what was read from it; the number, the
    // time, who took it and the status the server fills in.
    QStringList fileColumns{QStringLiteral("sha256"), QStringLiteral("file_bytes"),
                            QStringLiteral("kind_raw"), QStringLiteral("kind"),
                            QStringLiteral("kind_code")};
    for (const FieldColumn& f : fieldColumns()) fileColumns << f.column + QStringLiteral("_raw") << f.column;
    fileColumns << QStringLiteral("check_message");
    s << QStringLiteral(
             "REVOKE ALL ON register_meta, clerk, clerk_role, application, %1, status_history, "
             "register_counter, register_intake FROM PUBLIC, %2")
             .arg(lists, roles)
      << QStringLiteral(
             "GRANT SELECT ON register_meta, clerk, clerk_role, application, %1, status_history, "
             "register_counter TO %2")
             .arg(lists, roles)
      << QStringLiteral("GRANT INSERT (%1) ON application TO %2, %3")
             .arg(fileColumns.join(QStringLiteral(", ")), clerk, chief)
      << QStringLiteral("GRANT UPDATE (status, remark) ON application TO %1, %2").arg(clerk, chief)
      << QStringLiteral("GRANT INSERT ON %1 TO %2, %3").arg(lists, clerk, chief)
      << QStringLiteral("GRANT DELETE ON application, %1 TO %2").arg(lists, chief);

    return s;
}

// The trigger functions: a new application's intake, its lists' checks, the history and the
// status rule; those that run as their owner with the register's schema alone.
QStringList pgTriggerFunctions() {
    QStringList s;
    // A new application: its hash checked against its bytes, its number the counter's next
    // (the counter's row stays locked until the transaction ends: no gap, no number twice), the
    // signed-on user its clerk, and the transaction noted as the one registering it.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION register_take_application() RETURNS trigger LANGUAGE plpgsql "
        "SECURITY DEFINER AS $$\n"
        "BEGIN\n"
        "  IF NEW.sha256 IS DISTINCT FROM encode(sha256(NEW.file_bytes), 'hex') THEN\n"
        "    RAISE EXCEPTION USING ERRCODE = '23514', "
        "MESSAGE = '申請檔的 SHA-256 與其內容不符，已拒絕';\n"
        "  END IF;\n"
        "  UPDATE register_counter SET last_regnum = last_regnum + 1 WHERE id = 1\n"
        "    RETURNING last_regnum INTO NEW.regnum;\n"
        "  NEW.clerk := session_user;\n"
        // Registering is one transaction at a time (the counter's lock): what an earlier one
        // noted is over.
        "  IF NOT EXISTS (SELECT 1 FROM register_intake WHERE xact = pg_current_xact_id()) THEN\n"
        "    DELETE FROM register_intake;\n"
        "  END IF;\n"
        "  INSERT INTO register_intake (regnum, xact) VALUES (NEW.regnum, pg_current_xact_id());\n"
        "  RETURN NEW;\n"
        "END $$");
    // The lists of an application go in only with it, in the transaction registering it.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION register_check_lists() RETURNS trigger LANGUAGE plpgsql "
        "SECURITY DEFINER AS $$\n"
        "BEGIN\n"
        "  IF EXISTS (SELECT 1 FROM added a WHERE NOT EXISTS (SELECT 1 FROM register_intake i\n"
        "      WHERE i.regnum = a.regnum AND i.xact = pg_current_xact_id())) THEN\n"
        "    RAISE EXCEPTION USING ERRCODE = '42501', "
        "MESSAGE = '申請案的清單只能在登記該申請案的同一交易中與申請案一起新增';\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END $$");
    // A list row goes only with its application (the window deletes the lists first, then the
    // application): checked when the transaction commits.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION register_check_list_delete() RETURNS trigger LANGUAGE "
        "plpgsql SECURITY DEFINER AS $$\n"
        "BEGIN\n"
        "  IF EXISTS (SELECT 1 FROM application WHERE regnum = OLD.regnum) THEN\n"
        "    RAISE EXCEPTION USING ERRCODE = '42501', "
        "MESSAGE = '申請案的清單只能與申請案一起刪除';\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END $$");
    // Every change of status or remark, and every deletion, in the history (written as its
    // owner: no clerk has a right on it but reading).
    const QString token =
        QStringLiteral("nullif(current_setting('rpt1106.change_token', true), '')");
    s << QStringLiteral(
             "CREATE OR REPLACE FUNCTION register_record_change() RETURNS trigger LANGUAGE "
             "plpgsql SECURITY DEFINER AS $$\n"
             "BEGIN\n"
             "  IF TG_OP = 'DELETE' THEN\n"
             "    INSERT INTO status_history (regnum, event, old_status, old_remark, db_user, "
             "token)\n"
             "      VALUES (OLD.regnum, 'delete', OLD.status, OLD.remark, session_user, %1);\n"
             "    RETURN OLD;\n"
             "  END IF;\n"
             "  INSERT INTO status_history (regnum, event, old_status, new_status, old_remark, "
             "new_remark, db_user, token)\n"
             "    VALUES (NEW.regnum, 'change', OLD.status, NEW.status, OLD.remark, NEW.remark, "
             "session_user, %1);\n"
             "  RETURN NEW;\n"
             "END $$")
             .arg(token)
      << pgStepFunction();
    // The functions that run as their owner look only in the register's schema (a clerk's
    // temporary table of the same name is never taken).
    s << QStringLiteral(
        "DO $$ DECLARE f text; BEGIN\n"
        "FOREACH f IN ARRAY ARRAY['register_take_application', 'register_check_lists', "
        "'register_record_change', 'register_check_list_delete'] LOOP\n"
        "  EXECUTE format('ALTER FUNCTION %I() SET search_path = %I, pg_temp', f, "
        "current_schema());\n"
        "END LOOP; END $$");
    return s;
}

// The triggers on the application and on each of its detail tables.
QStringList pgTriggers(const QStringList& details) {
    QStringList s;
    const QString changed = QStringLiteral(
        "WHEN (OLD.status IS DISTINCT FROM NEW.status OR OLD.remark IS DISTINCT FROM NEW.remark)");
    s << QStringLiteral(
             "CREATE OR REPLACE TRIGGER application_intake BEFORE INSERT ON application FOR EACH "
             "ROW EXECUTE FUNCTION register_take_application()")
      << QStringLiteral(
             "CREATE OR REPLACE TRIGGER application_step BEFORE UPDATE OF status, remark ON "
             "application FOR EACH ROW %1 EXECUTE FUNCTION register_check_step()")
             .arg(changed)
      << QStringLiteral(
             "CREATE OR REPLACE TRIGGER application_history AFTER UPDATE OF status, remark ON "
             "application FOR EACH ROW %1 EXECUTE FUNCTION register_record_change()")
             .arg(changed)
      << QStringLiteral(
             "CREATE OR REPLACE TRIGGER application_deleted AFTER DELETE ON application FOR "
             "EACH ROW EXECUTE FUNCTION register_record_change()");
    for (const QString& t : details)
        s << QStringLiteral(
                 "CREATE OR REPLACE TRIGGER %1_intake AFTER INSERT ON %1 REFERENCING NEW TABLE "
                 "AS added FOR EACH STATEMENT EXECUTE FUNCTION register_check_lists()")
                 .arg(t)
          << QStringLiteral("DROP TRIGGER IF EXISTS %1_kept ON %1").arg(t)
          << QStringLiteral(
                 "CREATE CONSTRAINT TRIGGER %1_kept AFTER DELETE ON %1 DEFERRABLE INITIALLY "
                 "DEFERRED FOR EACH ROW EXECUTE FUNCTION register_check_list_delete()")
                 .arg(t);
    return s;
}

QStringList postgresRules() {
    QStringList details;
    for (const DetailTable& d : detailTables()) details << d.table;
    return pgRoles() + pgGrants(details.join(QStringLiteral(", "))) + pgTriggerFunctions() +
           pgTriggers(details);
}

// The list of hits sorts by the received date and by the status, and a search of equal values
// (business number, status) pages in register-number order: on PostgreSQL those indexes carry
// the number after the value, so that a page is read from the index instead of sorting every
// application of one day, one status or one business number. (SQLite's indexes end with the
// row's number, the register number, already.)
QStringList version3(Engine e) {
    if (e != Engine::Postgres) return {};
    return {QStringLiteral("DROP INDEX application_regno"),
            QStringLiteral("CREATE INDEX application_regno ON application (regno, regnum)"),
            QStringLiteral("DROP INDEX application_received"),
            QStringLiteral("CREATE INDEX application_received ON application (received_roc, regnum)"),
            QStringLiteral("DROP INDEX application_status"),
            QStringLiteral("CREATE INDEX application_status ON application (status, regnum)")};
}

// The clerks' window reads the register number on PostgreSQL as an integer (the framework's
// conditions take no BIGINT), and pages and links its applications by that expression: an index
// of the expression serves its order and its ranges, as the primary key serves the column's.
QStringList version5(Engine e) {
    if (e != Engine::Postgres) return {};
    return {QStringLiteral(
        "CREATE INDEX application_number_int ON application ((CAST(regnum AS INTEGER)))")};
}

// The window reads the register number as it is stored since: the index of its integer form
// serves nothing and costs every insert.
QStringList version6(Engine e) {
    if (e != Engine::Postgres) return {};
    return {QStringLiteral("DROP INDEX IF EXISTS application_number_int")};
}

// The clerks' window reads the register numbers of a company prefix's hits, in number order,
// before their rows: on PostgreSQL the company index carries the number after the company, so
// that those numbers are read from the index alone instead of visiting each hit's row.
QStringList version7(Engine e) {
    if (e != Engine::Postgres) return {};
    return {QStringLiteral("DROP INDEX application_company"),
            QStringLiteral("CREATE INDEX application_company ON application (company, regnum)")};
}

const Migration kMigrations[] = {
    {1, version1},
    {2, version2},
    {3, version3},
    // The indexes the supervisor's figures are read from.
    {4, summaryIndexes},
    {5, version5},
    {6, version6},
    {7, version7},
};

}  // namespace

QStringList currentRules(Engine e) {
    return e == Engine::Postgres ? postgresRules() : sqliteRules();
}

std::span<const Migration> migrations() {
    return kMigrations;
}

std::span<const ClerkRole> clerkRoles() {
    return kRoles;
}

// Accepts the Chinese name or the English alias, matched exactly including case. The pointer leads
// into the static table, so the caller does not own it; an unknown name gives nullptr.
const ClerkRole* findClerkRole(const QString& name) {
    for (size_t i = 0; i < std::size(kRoles); ++i)
        if (name == QString::fromUtf16(kRoles[i].name) || name == QLatin1String(kRoleAliases[i]))
            return &kRoles[i];
    return nullptr;
}

Result<int> schemaVersion(Connection& c) {
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    const QString exists = RegisterEngine(c.engine()).metaTableCount();
    if (!q.exec(exists) || !q.next()) return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
    if (q.value(0).toInt() == 0) return 0;
    if (!q.exec(QStringLiteral("SELECT value FROM register_meta WHERE name = 'schema_version'")))
        return failed(FailureMessage(q.lastError(), msg::kSqlFailed));
    return q.next() ? q.value(0).toInt() : 0;
}

namespace {

Result<> runStatements(QSqlQuery& q, const QStringList& statements) {
    for (const QString& statement : statements)
        if (!q.exec(statement)) return failed(FailureMessage(q.lastError(), msg::kUpgradeFailed));
    return {};
}

Failure upgradeFailed(const Connection& c) {
    return failed(QString::fromUtf16(msg::kUpgradeFailed).arg(c.transactionError()));
}

}  // namespace

Result<> upgradeSchema(Connection& c, bool* changed, std::span<const Migration> steps) {
    if (changed) *changed = false;
    const Result<int> from = schemaVersion(c);
    if (!from) return from.failure();
    const int latest = steps.empty() ? 0 : steps.back().version;
    if (*from > latest) return failed(QString::fromUtf16(msg::kNewerSchema).arg(*from).arg(latest));
    if (*from == latest) return {};
    if (!c.begin()) return upgradeFailed(c);
    // Two administrators upgrading at once: the second waits here and then finds it done.
    QSqlQuery q(c.db());
    if (const QString lock = RegisterEngine(c.engine()).schemaLockStatement(); !lock.isEmpty())
        q.exec(lock);
    const Result<int> again = schemaVersion(c);
    if (!again || *again > *from) {
        c.rollback();
        if (!again) return again.failure();
        return upgradeSchema(c, changed, steps);
    }
    for (const Migration& m : steps) {
        if (m.version <= *from) continue;
        if (Result<> r = runStatements(q, m.statements(c.engine())); !r) {
            c.rollback();
            return r;
        }
        q.prepare(
            QStringLiteral("UPDATE register_meta SET value = ? WHERE name = 'schema_version'"));
        q.addBindValue(QString::number(m.version));
        if (!q.exec()) {
            const Failure f = failed(FailureMessage(q.lastError(), msg::kUpgradeFailed));
            c.rollback();
            return f;
        }
    }
    if (latest == kSchemaVersion) {
        if (Result<> r = runStatements(q, currentRules(c.engine())); !r) {
            c.rollback();
            return r;
        }
    }
    if (!c.commit()) {
        const Failure f = upgradeFailed(c);
        c.rollback();
        return f;
    }
    if (changed) *changed = true;
    return {};
}

Result<> repairSchema(Connection& c) {
    const Result<int> v = schemaVersion(c);
    if (!v) return v.failure();
    if (*v != kSchemaVersion)
        return failed(*v > kSchemaVersion
                          ? QString::fromUtf16(msg::kNewerSchema).arg(*v).arg(kSchemaVersion)
                          : QString::fromUtf16(msg::kOlderSchema).arg(*v).arg(kSchemaVersion));
    if (!c.begin()) return upgradeFailed(c);
    QSqlQuery q(c.db());
    if (const QString lock = RegisterEngine(c.engine()).schemaLockStatement(); !lock.isEmpty())
        q.exec(lock);
    if (Result<> r = runStatements(q, currentRules(c.engine())); !r) {
        c.rollback();
        return r;
    }
    if (!c.commit()) {
        const Failure f = upgradeFailed(c);
        c.rollback();
        return f;
    }
    return {};
}

Result<> upgradeAndRepair(Connection& c, bool* changed) {
    bool stepped = false;
    Result<> r = upgradeSchema(c, &stepped);
    if (r && !stepped) r = repairSchema(c);
    if (changed) *changed = stepped;
    return r;
}

Result<> ensureSchema(Connection& c, bool mayUpgrade) {
    const Result<int> v = schemaVersion(c);
    if (!v) return v.failure();
    if (*v == kSchemaVersion) return {};
    if (*v > kSchemaVersion)
        return failed(QString::fromUtf16(msg::kNewerSchema).arg(*v).arg(kSchemaVersion));
    if (mayUpgrade) return upgradeSchema(c);
    return failed(*v == 0 ? QString::fromUtf16(msg::kNoSchema)
                          : QString::fromUtf16(msg::kOlderSchema).arg(*v).arg(kSchemaVersion));
}

}  // namespace rpt::reg
