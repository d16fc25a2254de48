/*
 * Looks up a registered file by its hash, rebuilds its record from the database, and writes a
 * record or the kept bytes to disk. The rebuild reads the application row first, sets the record's
 * class from the stored kind, then fills in the fields and appends the detail entries. Column
 * names come from the shared field and detail tables, which also drive the reading, so both keep
 * the same order.
 */
#include "register/RecordRows.h"

#include "app/core/ApplicationFile.h"
#include "framework/data/FailureText.h"
#include "platform/data/LiteRows.h"
#include "platform/text/Cp950.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

namespace rpt::reg {
Result<qint64> registeredNumber(Connection& c, const QByteArray& sha256Hex) {
    const Result<QSqlQuery*> prepared =
        c.prepared(QStringLiteral("SELECT regnum FROM application WHERE sha256 = ?"));
    if (!prepared) return prepared.failure();
    QSqlQuery& q = **prepared;
    // On SQLite looked up by the engine itself: a look-up per imported file.
    if (sqlite3_stmt* stmt = literows::statementOf(q)) {
        QVector<QVariant> row;
        QSqlError failure;
        if (!literows::runReturning(stmt, {QString::fromLatin1(sha256Hex)}, &row, &failure))
            return failed(FailureMessage(TFailureCause::statement(failure), msg::kSqlFailed));
        // No row is not a failure: it gives 0, as on the other path below.
        return row.isEmpty() ? 0 : row[0].toLongLong();
    }
    q.addBindValue(QString::fromLatin1(sha256Hex));
    if (!q.exec()) return failed(FailureMessage(q, msg::kSqlFailed));
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    // The statement is kept by the connection for further look-ups, so its result is closed here,
    // after the number is taken out.
    q.finish();
    return n;
}

Result<> loadRecord(Connection& c, qint64 number, ApplicationRecord& record,
                    QByteArray* fileBytes) {
    QStringList cols = {QStringLiteral("file_bytes"), QStringLiteral("kind_raw")};
    for (const FieldColumn& f : fieldColumns()) cols << f.column + QStringLiteral("_raw");
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM application WHERE regnum = ?").arg(cols.join(u',')));
    q.addBindValue(number);
    if (!q.exec()) return failed(FailureMessage(q, msg::kSqlFailed));
    if (!q.next()) return failed(QString::fromUtf16(msg::kNotFound).arg(number));
    *fileBytes = q.value(0).toByteArray();
    const QByteArray kindRaw = q.value(1).toByteArray();
    QList<QByteArray> values;
    // Columns 0 and 1 are the file bytes and the kind, so field i sits at i + 2: the first field
    // is column 2.
    for (qsizetype i = 0; i < fieldColumns().size(); ++i)
        values << q.value(int(i + 2)).toByteArray();
    // Everything needed is copied out before this, as q is used again for the detail tables.
    q.finish();

    // The state a read leaves: the tool's record starts with the new-application class, the read
    // clears it, then chooses the class of the file's kind; the values follow as read.
    record.ChooseNewClass();
    record.ClearRecord();
    QString convError;
    // A kind that does not parse as a number counts as 0.
    ApplyKindCode(record, StrToInt(kindRaw, &convError).value_or(0));
    for (qsizetype i = 0; i < values.size(); ++i)
        record.setValue(fieldColumns()[i].field, values[i]);

    // A failure in here leaves the record partly filled and *fileBytes already set, so both are
    // complete only on success.
    for (const DetailTable& d : detailTables()) {
        QStringList dc;
        for (const QString& col : d.columns) dc << col + QStringLiteral("_raw");
        // Each row is appended as it comes, so the sort by pos is what restores the order of the
        // entries.
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE regnum = ? ORDER BY pos")
                      .arg(dc.join(u','), d.table));
        q.addBindValue(number);
        if (!q.exec()) return failed(FailureMessage(q, msg::kSqlFailed));
        while (q.next()) {
            ApplicationRecord::EntryRef e = record.AppendEntry(d.list);
            for (qsizetype col = 0; col < d.columns.size(); ++col)
                e[col] = q.value(int(col)).toByteArray();
        }
        q.finish();
    }
    return {};
}

Result<> exportRecord(ApplicationRecord& record, const QString& path) {
    const FileResult r = WriteNewApplicationFile(record, path);
    if (!r.ok()) return failed(r.detail.isEmpty() ? r.message : r.message + u'\n' + r.detail);
    return {};
}

Result<> exportOriginal(const QByteArray& bytes, const QString& path) {
    safefile::DurableFile f(path);
    // The conditions run left to right: a failed open or a short write does not reach commit().
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return failed(IniFile::writeErrorMessage(QDir::toNativeSeparators(path)) + u'\n' +
                      f.cause());
    return {};
}

}  // namespace rpt::reg
