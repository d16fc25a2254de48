#include "app/cli/CliCommands.h"

#include "app/cli/RecordJson.h"
#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/SafeFile.h"
#include "platform/text/StrToInt.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace rpt::cli {

QString warning(const QString& text) {
    return QString::fromUtf16(u"警告: ") + text;
}

namespace {

// The record of a command. When the process ends right after the command, it is left to the
// operating system, which takes a record of a hundred thousand entries back at once.
class CommandRecord {
public:
    explicit CommandRecord(const Io& io) : leave_(io.processEnds && !os::kFreeAtEnd) {}
    ~CommandRecord() {
        if (leave_) (void)record_.release();
    }
    CommandRecord(const CommandRecord&) = delete;
    CommandRecord& operator=(const CommandRecord&) = delete;
    ApplicationRecord& operator*() { return *record_; }

private:
    bool leave_;
    std::unique_ptr<ApplicationRecord> record_ = std::make_unique<ApplicationRecord>();
};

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
    // What the register would refuse is said here too, in its words.
    if (const std::optional<QString> nul = FindNulByte(record)) {
        io.error(*nul);
        return kExitError;
    }
    if (const std::optional<Gap> gap = CheckComplete(record)) {
        io.print(gap->message);
        return kExitGap;
    }
    return kExitOk;
}

}  // namespace

int runCheck(const QStringList& arguments, const Io& io) {
    CommandRecord held(io);
    ApplicationRecord& record = *held;
    if (const int rc = readRecord(record, arguments[0], io)) return rc;
    return check(record, io);
}

int runDump(const QStringList& arguments, const Io& io) {
    CommandRecord held(io);
    ApplicationRecord& record = *held;
    if (const int rc = readRecord(record, arguments[0], io)) return rc;
    record.KindCode();
    const bool written = writeRecordJson(
        record,
        [&](const QString& name) {
            io.error(warning(
                QString::fromUtf16(u"%1 含有不是 Big5 的位元組，以 U+FFFD 顯示").arg(name)));
        },
        io.out);
    // A full disk or a closed pipe is a failure, not a dump.
    if (!written) {
        io.error(QString::fromUtf16(u"無法寫出 JSON: %1").arg(io.out->errorString()));
        return kExitError;
    }
    return kExitOk;
}

int runResave(const QStringList& arguments, const Io& io) {
    CommandRecord held(io);
    ApplicationRecord& record = *held;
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

    CommandRecord held(io);
    ApplicationRecord& record = *held;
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

int runPdfProgram(const QStringList& arguments, const Io& io) {
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("rpt1106-cli-pdf"), {QCoreApplication::applicationDirPath()});
    const QString cannot = QString::fromUtf16(u"無法產生 PDF: %1");
    if (program.isEmpty()) {
        io.error(cannot.arg(QString::fromUtf16(u"找不到 rpt1106-cli-pdf")));
        return kExitError;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    // No time limit: a large printout takes as long as it takes, as in the window.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
        io.error(cannot.arg(p.errorString()));
        return kExitError;
    }
    io.out->write(p.readAllStandardOutput());
    io.err->write(p.readAllStandardError());
    return p.exitCode();
}

}  // namespace rpt::cli
