/*
 * Binds three callbacks to an open SQLite connection, so that SQL running there can ask who the
 * register user is and whether a status step is allowed. Each callback gets the same RegisterUser
 * pointer and reads it at call time, so a name, role or token changed after installation counts
 * from the next call. A refusal leaves a callback as an SQL error, which makes the calling
 * statement fail.
 */
#include "register/RegisterSqliteFunctions.h"

#include "framework/data/FailureText.h"
#include "register/StatusRule.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace rpt::reg {
namespace {

const RegisterUser& userOf(sqlite3_context* ctx) {
    return *static_cast<const RegisterUser*>(sqlite3_user_data(ctx));
}

// An SQL NULL gives a null QString. The byte count is asked for after the text, because the
// conversion to UTF-8 settles it.
QString textArg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since u is gone when this function returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

void user(sqlite3_context* ctx, int, sqlite3_value**) {
    const RegisterUser& u = userOf(ctx);
    if (u.name.isEmpty())
        resultError(ctx, QStringLiteral("未指定登記資料庫的使用者，不能變更申請案"));
    else
        resultText(ctx, u.name);
}

void token(sqlite3_context* ctx, int, sqlite3_value**) {
    const RegisterUser& u = userOf(ctx);
    if (u.token.isEmpty())
        sqlite3_result_null(ctx);
    else
        resultText(ctx, u.token);
}

void checkStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const RegisterUser& u = userOf(ctx);
    if (u.name.isEmpty()) {
        resultError(ctx, QStringLiteral("未指定登記資料庫的使用者，不能變更申請案"));
        return;
    }
    const std::optional<QString> refused =
        refusedStep(statusRoleOf(u.role), textArg(argv[0]), textArg(argv[1]));
    if (refused)
        resultError(ctx, *refused);
    else
        sqlite3_result_int(ctx, 1);
}

}  // namespace

Result<> installSqliteFunctions(QSqlDatabase& db, const RegisterUser* registerUser) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The cast below is unchecked, so the type name has to match exactly first. Without a driver
    // the variant is invalid and fails this test too.
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return failed(
            FailureMessage(TFailureCause::engineText(QStringLiteral("no SQLite handle"))));
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    // SQLite wants a non-const pointer; userOf puts the const back, and no destructor is passed,
    // so SQLite does not own the user.
    void* data = const_cast<RegisterUser*>(registerUser);
    const struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"rpt1106_user", 0, user},
        {"rpt1106_token", 0, token},
        {"rpt1106_check_step", 2, checkStep},
    };
    // The first failure ends the loop, and the functions registered before it stay on the
    // connection.
    for (const auto& f : functions) {
        // Not deterministic: the values depend on the connection's state; callable by the
        // file's triggers.
        if (sqlite3_create_function_v2(handle, f.name, f.args, SQLITE_UTF8 | SQLITE_INNOCUOUS, data,
                                       f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            return failed(FailureMessage(
                TFailureCause::engineText(QString::fromUtf8(sqlite3_errmsg(handle)))));
    }
    return {};
}

}  // namespace rpt::reg
