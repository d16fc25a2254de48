#include "app/cli/CliCommands.h"

#include "app/cli/RecordJson.h"
#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/Programs.h"
#include "platform/os/SafeFile.h"
#include "platform/text/IniFile.h"
#include "platform/text/StrToInt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <memory>

#include <unistd.h>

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

namespace {

// The file's own name as the messages show it.
QString shownName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Reads a whole file the tool was given; false with the message (naming the file and the
// cause) on standard error. "-" is standard input when allowStdin, a pipe included.
bool readInput(const QString& path, bool allowStdin, QByteArray* bytes, const Io& io) {
    if (allowStdin && path == QLatin1String("-")) {
        const qint64 limit = safefile::maxFileBytes();
        bytes->clear();
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                io.error(
                    QString::fromUtf16(u"無法讀取標準輸入：%1").arg(safefile::causeText(errno)));
                return false;
            }
            if (n == 0) return true;
            if (bytes->size() + n > limit) {
                io.error(QString::fromUtf16(u"標準輸入超過 %1 MB 的上限，不讀取")
                             .arg(limit / (1024 * 1024)));
                return false;
            }
            bytes->append(chunk, qsizetype(n));
        }
    }
    safefile::ReadOptions options;
    options.maxBytes = std::min<qint64>(safefile::maxFileBytes(), IniFile::kMaxFileBytes);
    QString why;
    switch (safefile::readRegular(path, bytes, &why, options)) {
        case safefile::ReadStatus::Ok:
            return true;
        case safefile::ReadStatus::Missing:
            io.error(QString::fromUtf16(u"無法讀取 %1：檔案不存在").arg(shownName(path)));
            return false;
        default:
            io.error(why);
            return false;
    }
}

}  // namespace

int readRecord(ApplicationRecord& record, const QString& path, const Io& io) {
    startRecord(record);
    QByteArray bytes;
    if (!readInput(path, false, &bytes, io)) return kExitError;
    const FileResult r = ReadApplicationData(record, std::move(bytes));
    for (const QString& note : r.notes) io.error(warning(note));
    if (!r.ok()) {
        // The window's own message, after the name of the file it is about.
        io.error(shownName(path) + QStringLiteral(": ") + r.message);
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
    if (!readInput(arguments[0], true, &json, io)) return kExitError;

    CommandRecord held(io);
    ApplicationRecord& record = *held;
    startRecord(record);
    QByteArray kindText;
    QString error;
    if (!recordFromJson(json, record, &kindText, &error)) {
        io.error((arguments[0] == QLatin1String("-") ? QString::fromUtf16(u"標準輸入")
                                                     : shownName(arguments[0])) +
                 QStringLiteral(": ") + error);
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
    const QString program = QString::fromStdString(os::helperProgram("rpt1106-cli-pdf"));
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
