#include "register/RecordRows.h"

#include "app/core/ApplicationFile.h"
#include "platform/text/Cp950.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QSqlError>

namespace rpt::reg {
namespace {

constexpr int kRowsPerStatement = 64;

// An empty value is bound as an empty text or blob, never as NULL (the columns are NOT NULL and
// the drivers take a null QString or QByteArray for NULL).
QVariant bytes(const QByteArray& raw) {
    return raw.isNull() ? QVariant(QByteArray("", 0)) : QVariant(raw);
}

QVariant text(const QByteArray& raw) {
    const QString t = cp950::decode(raw);
    return t.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(t);
}

}  // namespace

QString sqlErrorText(const QSqlQuery& q) {
    const QSqlError e = q.lastError();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    if (!e.nativeErrorCode().isEmpty()) t += QStringLiteral(" [%1]").arg(e.nativeErrorCode());
    return t;
}

QByteArray fileKindValue(const QByteArray& fileBytes) {
    IniScan scan(fileBytes);
    bool inKind = false;
    bool seenKind = false;
    while (scan.next()) {
        if (scan.atSection()) {
            if (inKind) return {};  // the first such section had no Kind key
            inKind = !seenKind && IniFile::sameName(scan.name(), "APPLY_KIND");
            seenKind = seenKind || inKind;
            continue;
        }
        if (inKind && IniFile::sameName(scan.name(), "Kind"))
            return scan.value().toByteArray().trimmed();
    }
    return {};
}

QSqlQuery& RowWriter::prepared(const QString& sql, QString* error, bool* ok) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        // Not forward-only: on PostgreSQL Qt's driver then takes each result whole, so that no
        // result left half-read makes the connection look busy to the next transaction's start.
        QSqlQuery q(c_.db());
        *ok = q.prepare(sql);
        if (!*ok) *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        it = cache_.insert(sql, q);
        if (!*ok) {
            cache_.erase(it);
            static QSqlQuery none;
            return none;
        }
        return *it;
    }
    *ok = true;
    return *it;
}

std::optional<qint64> RowWriter::insertApplication(const ApplicationRecord& record,
                                                   const ApplicationRow& row, const QString& clerk,
                                                   QString* error) {
    QStringList cols = {QStringLiteral("sha256"),    QStringLiteral("file_bytes"),
                        QStringLiteral("kind_raw"),  QStringLiteral("kind"),
                        QStringLiteral("kind_code"), QStringLiteral("check_message")};
    for (const FieldColumn& f : fieldColumns())
        cols << f.column + QStringLiteral("_raw") << f.column;
    // On PostgreSQL the server fills in the clerk (session_user), so no client can name another.
    if (!c_.isPostgres()) cols << QStringLiteral("clerk");
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral(
                            "INSERT INTO application (%1) VALUES (%2) ON CONFLICT (sha256) "
                            "DO NOTHING RETURNING regnum")
                            .arg(cols.join(u','), marks.join(u','));
    bool ok = false;
    QSqlQuery& q = prepared(sql, error, &ok);
    if (!ok) return std::nullopt;
    q.addBindValue(QString::fromLatin1(row.sha256Hex));
    q.addBindValue(bytes(row.fileBytes));
    q.addBindValue(bytes(row.kindRaw));
    q.addBindValue(text(row.kindRaw));
    q.addBindValue(QString::fromLatin1(row.kindCode));
    q.addBindValue(row.checkMessage.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                              : QVariant(row.checkMessage));
    for (const FieldColumn& f : fieldColumns()) {
        const QByteArray v = record.value(f.field);
        q.addBindValue(bytes(v));
        q.addBindValue(text(v));
    }
    if (!c_.isPostgres()) q.addBindValue(clerk);
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return std::nullopt;
    }
    const qint64 number = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return number;
}

bool RowWriter::insertDetails(qint64 number, const ApplicationRecord& record, QString* error) {
    for (const DetailTable& d : detailTables()) {
        const QList<Entry>& entries = record.entries(d.list);
        QStringList cols = {QStringLiteral("regnum"), QStringLiteral("pos")};
        for (const QString& c : d.columns) cols << c + QStringLiteral("_raw") << c;
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        const QString one = u'(' + marks.join(u',') + u')';
        for (qsizetype start = 0; start < entries.size(); start += kRowsPerStatement) {
            const qsizetype n = std::min<qsizetype>(kRowsPerStatement, entries.size() - start);
            QStringList rows;
            for (qsizetype i = 0; i < n; ++i) rows << one;
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                    .arg(d.table, cols.join(u','), rows.join(u','));
            bool ok = false;
            QSqlQuery& q = prepared(sql, error, &ok);
            if (!ok) return false;
            for (qsizetype i = start; i < start + n; ++i) {
                q.addBindValue(number);
                q.addBindValue(int(i + 1));
                const Entry& e = entries[i];
                for (qsizetype c = 0; c < d.columns.size(); ++c) {
                    const QByteArray v = c < e.size() ? e[c] : QByteArray();
                    q.addBindValue(bytes(v));
                    q.addBindValue(text(v));
                }
            }
            if (!q.exec()) {
                *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
                return false;
            }
            q.finish();
        }
    }
    return true;
}

std::optional<qint64> RowWriter::numberOf(const QByteArray& sha256Hex, QString* error) {
    bool ok = false;
    QSqlQuery& q =
        prepared(QStringLiteral("SELECT regnum FROM application WHERE sha256 = ?"), error, &ok);
    if (!ok) return std::nullopt;
    q.addBindValue(QString::fromLatin1(sha256Hex));
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return std::nullopt;
    }
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

bool loadRecord(Connection& c, qint64 number, ApplicationRecord& record, QByteArray* fileBytes,
                QString* error) {
    QStringList cols = {QStringLiteral("file_bytes"), QStringLiteral("kind_raw")};
    for (const FieldColumn& f : fieldColumns()) cols << f.column + QStringLiteral("_raw");
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM application WHERE regnum = ?").arg(cols.join(u',')));
    q.addBindValue(number);
    if (!q.exec()) {
        *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
        return false;
    }
    if (!q.next()) {
        *error = QString::fromUtf16(msg::kNotFound).arg(number);
        return false;
    }
    *fileBytes = q.value(0).toByteArray();
    const QByteArray kindRaw = q.value(1).toByteArray();
    QList<QByteArray> values;
    for (qsizetype i = 0; i < fieldColumns().size(); ++i)
        values << q.value(int(i + 2)).toByteArray();
    q.finish();

    // The state a read leaves: the tool's record starts with the new-application class, the read
    // clears it, then chooses the class of the file's kind; the values follow as read.
    record.ChooseNewClass();
    record.ClearRecord();
    QString convError;
    ApplyKindCode(record, StrToInt(kindRaw, &convError).value_or(0));
    for (qsizetype i = 0; i < values.size(); ++i)
        record.setValue(fieldColumns()[i].field, values[i]);

    for (const DetailTable& d : detailTables()) {
        QStringList dc;
        for (const QString& col : d.columns) dc << col + QStringLiteral("_raw");
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE regnum = ? ORDER BY pos")
                      .arg(dc.join(u','), d.table));
        q.addBindValue(number);
        if (!q.exec()) {
            *error = QString::fromUtf16(msg::kSqlFailed).arg(sqlErrorText(q));
            return false;
        }
        while (q.next()) {
            Entry& e = record.AppendEntry(d.list);
            for (qsizetype col = 0; col < d.columns.size(); ++col)
                e[col] = q.value(int(col)).toByteArray();
        }
        q.finish();
    }
    return true;
}

}  // namespace rpt::reg
