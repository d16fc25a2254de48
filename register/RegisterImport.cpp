#include "register/RegisterImport.h"

#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "platform/os/SafeFile.h"
#include "platform/text/IniFile.h"
#include "register/RegisterEngine.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterMessages.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>


namespace rpt::reg {

QString resultName(ImportResult r) {
    switch (r) {
        case ImportResult::Registered:
            return QStringLiteral("registered");
        case ImportResult::Skipped:
            return QStringLiteral("skipped");
        case ImportResult::Refused:
            break;
    }
    return QStringLiteral("refused");
}

void ImportTally::add(const ImportOutcome& o) {
    switch (o.result) {
        case ImportResult::Registered:
            ++registered_;
            last_ = o.number;
            break;
        case ImportResult::Skipped:
            ++skipped_;
            break;
        case ImportResult::Refused:
            ++refused_;
            break;
    }
}

QString ImportTally::summary(qsizetype notTried) const {
    QString s = QStringLiteral("登記 %1 件，略過 %2 件 (已登記)，拒絕 %3 件")
                    .arg(registered_)
                    .arg(skipped_)
                    .arg(refused_);
    if (notTried > 0) s += QStringLiteral("，未匯入 %1 件 (連線中斷)").arg(notTried);
    return s;
}

QString ImportTally::windowSummary() const {
    return QStringLiteral("匯入完成：登記 %1 件，略過 %2 件，無法登記 %3 件")
        .arg(registered_)
        .arg(skipped_)
        .arg(refused_);
}

Importer::Importer(Connection& c, QString clerk) : c_(c), clerk_(std::move(clerk)), store_(c) {}

ImportOutcome Importer::importFile(const QString& path) {
    QByteArray bytes;
    QString error;
    safefile::ReadOptions options;
    options.maxBytes = std::min<qint64>(safefile::maxFileBytes(), IniFile::kMaxFileBytes);
    // A folder, a FIFO or a device is named as what it is; only a name that is not there at
    // all is a missing file.
    switch (safefile::readRegular(path, &bytes, &error, options)) {
        case safefile::ReadStatus::Ok:
            return importBytes(path, bytes);
        case safefile::ReadStatus::Missing:
            error = QString::fromUtf16(msg::kUnreadable).arg(path, QStringLiteral("檔案不存在"));
            break;
        default:
            break;
    }
    ImportOutcome o;
    o.file = path;
    o.message = error;
    return o;
}

ImportOutcome Importer::importBytes(const QString& name, const QByteArray& bytes) {
    ImportOutcome o;
    o.file = name;
    ApplicationRecord record;
    record.ChooseNewClass();  // as the window is when shown
    const FileResult read = ReadApplicationData(record, bytes);
    if (!read.ok()) {
        o.message = QString::fromUtf16(msg::kUnreadable).arg(name, read.message);
        return o;
    }
    // Refused before anything is stored, in the words check uses for it.
    if (const std::optional<QString> nul = FindNulByte(record)) {
        o.message = QString::fromUtf16(msg::kUnreadable).arg(name, *nul);
        return o;
    }
    ApplicationRow row;
    row.sha256Hex = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    o.sha256Hex = row.sha256Hex;
    row.fileBytes = bytes;
    row.kindRaw = read.kindValue;
    if (const std::optional<Gap> gap = CheckComplete(record)) row.checkMessage = gap->message;
    row.kindCode = record.KindCode();

    // A file registered before is found by its hash (one lookup in the hash's unique index)
    // before anything is inserted: it takes no number and leaves no error in the server's log.
    // The unique constraint stays for two clerks registering the same file at once.
    {
        const Result<qint64> existing = registeredNumber(c_, row.sha256Hex);
        if (!existing) {
            o.databaseLost = !c_.db().isOpen();
            o.message = existing.message();
            return o;
        }
        if (*existing > 0) {
            o.number = *existing;
            o.result = ImportResult::Skipped;
            o.message = QString::fromUtf16(msg::kDuplicate).arg(*existing);
            return o;
        }
    }
    ApplicationStore::Stored stored;
    {
        // A commit held by a former leader is cut once another host leads.
        const LeaderGuard guard(c_);
        stored = store_.store(record, row, clerk_);
    }
    if (stored.number == 0) {
        o.databaseLost = !c_.db().isOpen();
        if (stored.duplicate) {
            // Registered before, perhaps by another clerk a moment ago.
            const Result<qint64> existing = registeredNumber(c_, row.sha256Hex);
            if (existing && *existing > 0) {
                o.number = *existing;
                o.result = ImportResult::Skipped;
                o.message = QString::fromUtf16(msg::kDuplicate).arg(*existing);
                return o;
            }
        }
        o.message = stored.error;
        return o;
    }
    o.number = stored.number;
    o.result = ImportResult::Registered;
    o.message = row.checkMessage.isEmpty()
                    ? QString::fromUtf16(msg::kRegistered)
                    : QString::fromUtf16(msg::kRegisteredWithGap).arg(row.checkMessage);
    return o;
}

}  // namespace rpt::reg

namespace rpt::reg {

ImportOutcome Importer::confirmAfterLoss(const QString& path, const ImportOutcome& lost) {
    if (!lost.sha256Hex.isEmpty()) {
        // A server writes the session's user as the clerk; a file the clerk named.
        const bool serverNames = RegisterEngine(c_.engine()).clerksAreServerRoles();
        const Result<QSqlQuery*> prepared = c_.prepared(
            serverNames
                ? QStringLiteral(
                      "SELECT regnum, clerk = session_user FROM application WHERE sha256 = ?")
                : QStringLiteral("SELECT regnum, clerk = ? FROM application WHERE sha256 = ?"));
        if (QSqlQuery* q = prepared.valueOr(nullptr)) {
            if (!serverNames) q->addBindValue(clerk_);
            q->addBindValue(QString::fromLatin1(lost.sha256Hex));
            if (q->exec() && q->next() && q->value(1).toBool()) {
                ImportOutcome o;
                o.file = path;
                o.sha256Hex = lost.sha256Hex;
                o.number = q->value(0).toLongLong();
                o.result = ImportResult::Registered;
                o.message = QString::fromUtf16(msg::kCommitUnknown)
                                .arg(QString::fromUtf16(msg::kFoundCommitted));
                q->finish();
                return o;
            }
            q->finish();
        }
    }
    ImportOutcome o = importFile(path);
    if (o.result == ImportResult::Registered)
        o.message = QString::fromUtf16(msg::kCommitUnknown)
                        .arg(QString::fromUtf16(msg::kFoundNotCommitted)) +
                    QStringLiteral("；") + o.message;
    return o;
}

}  // namespace rpt::reg
