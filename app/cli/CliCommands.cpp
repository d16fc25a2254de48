#include "app/cli/CliCommands.h"

#include "app/cli/RecordJson.h"
#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "platform/text/StrToInt.h"

#include "platform/os/SafeFile.h"

namespace rpt::cli {

QString warning(const QString& text) {
    return QString::fromUtf16(u"警告: ") + text;
}

namespace {

// The tool's record starts as the window's does when it is shown: the new-application class
// chosen and "新申請" checked. No applicant history is attached, so nothing is recalled.
void startRecord(ApplicationRecord& record) {
    record.ChooseNewClass();
}

}  // namespace

int readRecord(ApplicationRecord& record, const QString& path, const Io& io) {
    startRecord(record);
    const FileResult r = ReadApplicationFile(record, path);
    for (const QString& note : r.notes) io.error(warning(note));
    if (!r.ok()) {
        io.error(r.message);
        if (!r.detail.isEmpty()) io.error(r.detail);
        return kExitError;
    }
    return kExitOk;
}

namespace {

int writeRecord(ApplicationRecord& record, const QString& path, const Io& io) {
    const FileResult r = WriteApplicationFile(record, path);
    if (!r.ok()) {
        io.error(r.message);
        if (!r.detail.isEmpty()) io.error(r.detail);
        return kExitError;
    }
    return kExitOk;
}

// A gap is the check's result: its message goes to standard output, as the window shows it.
int check(ApplicationRecord& record, const Io& io) {
    if (const std::optional<Gap> gap = CheckComplete(record)) {
        io.print(gap->message);
        return kExitGap;
    }
    return kExitOk;
}

}  // namespace

int runCheck(const QStringList& arguments, const Io& io) {
    ApplicationRecord record;
    if (const int rc = readRecord(record, arguments[0], io)) return rc;
    return check(record, io);
}

int runDump(const QStringList& arguments, const Io& io) {
    ApplicationRecord record;
    if (const int rc = readRecord(record, arguments[0], io)) return rc;
    record.KindCode();
    const QByteArray json = recordToJson(record, [&](const QString& name) {
        io.error(
            warning(QString::fromUtf16(u"%1 含有不是 Big5 的位元組，以 U+FFFD 顯示").arg(name)));
    });
    io.out->write(json);
    return kExitOk;
}

int runResave(const QStringList& arguments, const Io& io) {
    ApplicationRecord record;
    if (const int rc = readRecord(record, arguments[0], io)) return rc;
    return writeRecord(record, arguments[1], io);
}

int runBuild(const QStringList& arguments, const Io& io) {
    QByteArray json;
    QString why;
    const safefile::ReadStatus read = safefile::readRegular(arguments[0], &json, &why);
    if (read == safefile::ReadStatus::Missing) {
        io.error(QString::fromUtf16(u"無法讀取 %1：檔案不存在").arg(arguments[0]));
        return kExitError;
    }
    if (read != safefile::ReadStatus::Ok) {
        io.error(why);
        return kExitError;
    }

    ApplicationRecord record;
    startRecord(record);
    QByteArray kindText;
    QString error;
    if (!recordFromJson(json, record, &kindText, &error)) {
        io.error(error);
        return kExitError;
    }
    const std::optional<int> k = StrToInt(kindText.trimmed(), &error);
    if (!k) {
        io.error(error);
        return kExitError;
    }
    ApplyKindCode(record, *k);
    if (const int rc = check(record, io)) return rc;
    return writeRecord(record, arguments[1], io);
}

}  // namespace rpt::cli
