#include "register/RegisterUsers.h"

#include "framework/data/FailureText.h"
#include "framework/data/UserLogon.h"
#include "register/RecordRows.h"
#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/data/PgApi.h"

#include <cstring>

namespace rpt::reg {
namespace {

// Gives the driver's own libpq connection, or null when there is no driver or it is for another
// database. The variant holds the pointer itself, hence the cast to a pointer to a pointer. The
// driver keeps ownership, so the result must not be closed.
PGconn* pgHandle(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// CREATE ROLE takes no bound values: the name is checked as a plain lower-case identifier and
// quoted by the server library, the password travels only as the server's own SCRAM verifier
// (never as clear text in SQL nor in the server's statement log). The password is upper-cased
// as the framework's logon keeps and sends it.
Result<> createRole(Connection& c, const QString& name, const ClerkRole& role,
                    const QString& password) {
    PGconn* conn = pgHandle(c.db());
    if (!conn || !pq::load())
        return failed(FailureMessage(
            TFailureCause::engineText(QStringLiteral("no connection handle")), msg::kSqlFailed));
    const auto pgFailed = [conn] {
        return failed(
            FailureMessage(TFailureCause::engineText(QString::fromUtf8(pq::PQerrorMessage(conn))),
                           msg::kSqlFailed));
    };
    const QByteArray user = name.toUtf8();
    char* ident = pq::PQescapeIdentifier(conn, user.constData(), size_t(user.size()));
    if (!ident) return pgFailed();
    QString sql = QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2")
                      .arg(QString::fromUtf8(ident), QLatin1String(role.pgRole));
    pq::PQfreemem(ident);
    if (!password.isEmpty()) {
        const QByteArray pw = password.toUpper().toUtf8();
        char* verifier =
            pq::PQencryptPasswordConn(conn, pw.constData(), user.constData(), "scram-sha-256");
        char* lit = verifier ? pq::PQescapeLiteral(conn, verifier, std::strlen(verifier)) : nullptr;
        if (verifier) pq::PQfreemem(verifier);
        if (!lit) return pgFailed();
        sql += QStringLiteral(" PASSWORD ") + QString::fromUtf8(lit);
        pq::PQfreemem(lit);
    }
    QSqlQuery q(c.db());
    if (!q.exec(sql)) return failed(FailureMessage(q, msg::kSqlFailed));
    return {};
}

}  // namespace

bool validClerkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

Result<> addClerk(Connection& c, const QString& name, const ClerkRole& role,
                  const QString& password) {
    if (!validClerkName(name)) return refused(QString::fromUtf16(msg::kBadUserName).arg(name));
    // On a file the clerk's password is the register's own (a hash in its clerk table); on a
    // server it is the login role's.
    const bool serverRoles = RegisterEngine(c.engine()).clerksAreServerRoles();
    if (!serverRoles && password.isEmpty()) return refused(TUserLogon::EmptyPasswordText());
    QString hash;
    if (!serverRoles) {
        hash = TUserLogon::HashPassword(password);
        if (hash.isEmpty()) return failed(TUserLogon::ChangeFailedText());
    }
    if (!c.begin()) return failed(QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError()));
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("SELECT count(*) FROM clerk WHERE name = ?"));
    q.addBindValue(name);
    bool taken = !q.exec() || !q.next() || q.value(0).toInt() > 0;
    if (!taken && serverRoles) {
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"));
        q.addBindValue(name);
        taken = !q.exec() || !q.next() || q.value(0).toInt() > 0;
    }
    if (taken) {
        const Failure f = q.lastError().isValid()
                              ? failed(FailureMessage(q, msg::kSqlFailed))
                              : refused(QString::fromUtf16(msg::kUserExists).arg(name));
        c.rollback();
        return f;
    }
    q.finish();
    // The clerk's row and (on PostgreSQL) the database role in one transaction: both or none.
    q.prepare(QStringLiteral("INSERT INTO clerk (name, role, password) VALUES (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(QString::fromUtf16(role.name));
    q.addBindValue(serverRoles ? QVariant(QMetaType(QMetaType::QString)) : QVariant(hash));
    if (!q.exec()) {
        const Failure f = failed(FailureMessage(q, msg::kSqlFailed));
        c.rollback();
        return f;
    }
    if (serverRoles) {
        if (Result<> r = createRole(c, name, role, password); !r) {
            c.rollback();
            return r;
        }
    }
    if (!c.commit()) {
        const Failure f = failed(QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError()));
        c.rollback();
        return f;
    }
    return {};
}

}  // namespace rpt::reg
