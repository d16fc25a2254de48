#include "register/LiteFind.h"

#include "register/RegisterFile.h"
#include "register/RegisterMessages.h"
#include "register/RegisterSchemaVersion.h"

#include <QFile>
#include <QVariant>

#include <sqlite3.h>

namespace rpt::reg {
namespace {

// Another clerk's transaction on the file is waited for as long as the connection waits.
constexpr int kBusyTimeoutMs = 5000;

// The engine's message as the register's messages give a failed statement: the text, and after
// a failed step its code in brackets (as Qt's driver reports them).
QString failed(sqlite3* db, int code = SQLITE_OK) {
    QString text = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))).trimmed();
    if (code != SQLITE_OK) text += QStringLiteral(" [%1]").arg(code);
    return QString::fromUtf16(msg::kSqlFailed).arg(text);
}

// A column's value as text, as the driver's value of it turns into a QString: integers and
// reals as numbers, text as stored, bytes as UTF-8, NULL as a null QString.
QString textAt(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i)).toString();
    case SQLITE_NULL:
        return QString();
    case SQLITE_BLOB:
        return QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                 sqlite3_column_bytes(st, i));
    default: {
        const void* t = sqlite3_column_text16(st, i);
        return QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(st, i) / 2);
    }
    }
}

}  // namespace

LiteFindEngine::~LiteFindEngine() {
    close();
}

void LiteFindEngine::close() {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool LiteFindEngine::open(const Location& location, QStringList* warnings) {
    close();
    // Only a file that is there is read here; making one is the connection's.
    if (location.engine != Engine::Sqlite || location.sqliteCreate) return false;
    const QString path = location.sqlitePath;
    QStringList told;
    // The rules as the connection gives them, less what only matters to a file being made.
    if (!prepareRegisterFile(path, {false, location.sqliteGroup, false}, &told)) return false;
    // The file that was checked, never a URI.
    const QByteArray name = QFile::encodeName(sqliteFileName(path));
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The version of the register, read as the schema's check reads it.
    sqlite3_stmt* st = nullptr;
    bool current = false;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM register_meta WHERE name = 'schema_version'",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        bool ok = false;
        const int version = textAt(st, 0).toInt(&ok);
        current = ok && version == kSchemaVersion;
    }
    sqlite3_finalize(st);
    if (!current) {
        close();
        return false;
    }
    *warnings += told;
    return true;
}

sqlite3_stmt* LiteFindEngine::bound(const FindStatement& s, QString* error) {
    sqlite3_stmt*& st = statements_[s.sql];
    if (!st) {
        const QByteArray sql = s.sql.toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            *error = failed(db_);
            sqlite3_finalize(st);
            statements_.erase(s.sql);
            return nullptr;
        }
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // The search's values are numbers and texts (a null text binds as NULL, as the driver does).
    for (qsizetype i = 0; i < s.values.size(); ++i) {
        const QVariant& v = s.values[i];
        const int at = int(i + 1);
        int rc = SQLITE_OK;
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(st, at, v.toLongLong());
        } else if (v.typeId() == QMetaType::QString && !v.isNull()) {
            const QString t = v.toString();
            rc = sqlite3_bind_text16(st, at, t.utf16(), int(t.size() * sizeof(QChar)),
                                     SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QString) {
            rc = sqlite3_bind_null(st, at);
        } else {
            rc = SQLITE_MISMATCH;
        }
        if (rc != SQLITE_OK) {
            *error = failed(db_, rc);
            return nullptr;
        }
    }
    return st;
}

template <typename Row, typename Read>
Result<QList<Row>> LiteFindEngine::readAll(const FindStatement& s, Read read) {
    QString error;
    sqlite3_stmt* st = bound(s, &error);
    if (!st) return rpt::reg::failed(error);
    QList<Row> rows;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.append(read(st));
    if (rc != SQLITE_DONE) error = failed(db_, rc);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return rpt::reg::failed(error);
    return rows;
}

Result<QList<FoundRow>> LiteFindEngine::rows(const FindStatement& s) {
    return readAll<FoundRow>(s, [](sqlite3_stmt* st) {
        FoundRow r;
        r.number = sqlite3_column_int64(st, 0);
        r.received = textAt(st, 1);
        r.receivedRoc = textAt(st, 2);
        r.kind = textAt(st, 3);
        r.regno = textAt(st, 4);
        r.company = textAt(st, 5);
        r.cname = textAt(st, 6);
        r.status = textAt(st, 7);
        r.clerk = textAt(st, 8);
        r.remark = textAt(st, 9);
        r.checkMessage = textAt(st, 10);
        return r;
    });
}

Result<QList<qint64>> LiteFindEngine::numbers(const FindStatement& s) {
    return readAll<qint64>(s, [](sqlite3_stmt* st) { return sqlite3_column_int64(st, 0); });
}

Result<QList<HistoryRow>> LiteFindEngine::history(const FindStatement& s) {
    return readAll<HistoryRow>(s, [](sqlite3_stmt* st) {
        HistoryRow r;
        r.id = sqlite3_column_int64(st, 0);
        r.event = textAt(st, 1);
        r.oldStatus = textAt(st, 2);
        r.newStatus = textAt(st, 3);
        r.oldRemark = textAt(st, 4);
        r.newRemark = textAt(st, 5);
        r.user = textAt(st, 6);
        r.changedAt = textAt(st, 7);
        return r;
    });
}

}  // namespace rpt::reg
