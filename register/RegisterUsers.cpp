#include "register/RegisterUsers.h"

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
bool createRole(Connection& c, const QString& name, const ClerkRole& role, const QString& password,
                QString* error) {
    PGconn* conn = pgHandle(c.db());
    if (!conn || !pq::load()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(QStringLiteral("no connection handle"));
        return false;
    }
    const QByteArray user = name.toUtf8();
    char* ident = pq::PQescapeIdentifier(conn, user.constData(), size_t(user.size()));
    if (!ident) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(QString::fromUtf8(pq::PQerrorMessage(conn)));
        return false;
    }
    QString sql = QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2")
                      .arg(QString::fromUtf8(ident), QLatin1String(role.pgRole));
    pq::PQfreemem(ident);
    if (!password.isEmpty()) {
        const QByteArray pw = password.toUpper().toUtf8();
        char* verifier =
            pq::PQencryptPasswordConn(conn, pw.constData(), user.constData(), "scram-sha-256");
        char* lit = verifier ? pq::PQescapeLiteral(conn, verifier, std::strlen(verifier)) : nullptr;
        if (verifier) pq::PQfreemem(verifier);
        if (!lit) {
            *error =
                QString::fromUtf16(msg::kSqlFailed).arg(QString::fromUtf8(pq::PQerrorMessage(conn)));
            return false;
        }
        sql += QStringLiteral(" PASSWORD ") + QString::fromUtf8(lit);
        pq::PQfreemem(lit);
    }
    QSqlQuery q(c.db());
    if (!q.exec(sql)) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return false;
    }
    return true;
}

}  // namespace

bool validClerkName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

bool addClerk(Connection& c, const QString& name, const ClerkRole& role, const QString& password,
              QString* error) {
    if (!validClerkName(name)) {
        *error = QString::fromUtf16(msg::kBadUserName).arg(name);
        return false;
    }
    // On a file the clerk's password is the register's own (a hash in its clerk table); on a
    // server it is the login role's.
    const bool serverRoles = RegisterEngine(c.engine()).clerksAreServerRoles();
    if (!serverRoles && password.isEmpty()) {
        *error = TUserLogon::EmptyPasswordText();
        return false;
    }
    QString hash;
    if (!serverRoles) {
        hash = TUserLogon::HashPassword(password);
        if (hash.isEmpty()) {
            *error = TUserLogon::ChangeFailedText();
            return false;
        }
    }
    if (!c.begin()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError());
        return false;
    }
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
        *error = q.lastError().isValid() ? QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q))
                                         : QString::fromUtf16(msg::kUserExists).arg(name);
        c.rollback();
        return false;
    }
    q.finish();
    // The clerk's row and (on PostgreSQL) the database role in one transaction: both or none.
    q.prepare(QStringLiteral("INSERT INTO clerk (name, role, password) VALUES (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(QString::fromUtf16(role.name));
    q.addBindValue(serverRoles ? QVariant(QMetaType(QMetaType::QString)) : QVariant(hash));
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        c.rollback();
        return false;
    }
    if (serverRoles && !createRole(c, name, role, password, error)) {
        c.rollback();
        return false;
    }
    if (!c.commit()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(c.transactionError());
        c.rollback();
        return false;
    }
    return true;
}

}  // namespace rpt::reg
