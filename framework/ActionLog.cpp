#include "framework/ActionLog.h"

#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "platform/os/ExceptionInfo.h"
#include "platform/os/ExeInfo.h"
#include "platform/os/Programs.h"
#include "platform/os/SafeFile.h"
#include "platform/os/SystemDir.h"
#include "platform/text/Cp950.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace actionlog {
namespace {

// Created on first use, so it is ready even when called during static initialization. Access is
// not locked.
QString& folderSetting() {
    static QString folder;
    return folder;
}

// Encodes as much as it can at once; at a character that does not fit, it keeps the part before
// it, writes the marker and goes on behind it. "A😀B" becomes A<U+1F600>B.
QByteArray toBig5(QStringView text) {
    QByteArray out;
    while (!text.isEmpty()) {
        cp950::Unencodable bad{};
        if (auto bytes = cp950::encode(text, &bad)) {
            out += *bytes;
            break;
        }
        if (bad.index > 0) out += cp950::encodeChecked(text.left(bad.index));
        out +=
            "<U+" + QByteArray::number(quint32(bad.ch), 16).toUpper().rightJustified(4, '0') + '>';
        // A character above U+FFFF takes two UTF-16 units; skipping only one would leave half a
        // surrogate pair to be reported again.
        text = text.mid(bad.index + (bad.ch > 0xFFFF ? 2 : 1));
    }
    return out;
}

// The log's lines as the platform's string lists read them: a line ends at CR LF, CR or LF.
// Works on bytes: neither CR nor LF is ever the second byte of a Big5 character.
QList<QByteArray> splitLines(const QByteArray& data) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n') continue;
        lines.append(data.mid(start, i - start));
        // CR LF counts as one line end; without this step the LF would add an empty line.
        if (c == '\r' && i + 1 < n && data.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end. Data that does end with one gives no extra empty
    // line.
    if (start < n) lines.append(data.mid(start));
    return lines;
}

}  // namespace

void setFolder(const QString& folder) {
    folderSetting() = folder;
}

QString folder() {
    const QString& set = folderSetting();
    if (!set.isEmpty()) return set;
    // An installed program's folder (/usr/bin) is the system's: the log is the user's own.
    if (rpt::os::installedProgram()) {
        const QString own = systemdir::userDataPath();
        QDir().mkpath(own);
        return own;
    }
    return exeinfo::programDir();
}

QString path() {
    return QDir(folder()).filePath(QStringLiteral("Action.Log"));
}

QString startText(const QStringList& parameters) {
    QString text = QStringLiteral("動作: 程式執行 (ParamStr: ");
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        // Every parameter is followed by a space, the last one too: a, b, c gives "(ParamStr: a b
        // *** )".
        text += i == 2 ? QStringLiteral("***") : parameters.at(i);
        text += QLatin1Char(' ');
    }
    return text + QLatin1Char(')');
}

QString endText() {
    return QStringLiteral("動作: 程式結束");
}

// Each piece begins with the quote that closes the one before. A null senderName leaves its piece
// out, while an empty name is still written as "".
QString errorText(const QString& senderClassName, const QString* senderName,
                  const QString& exceptionClassName, const QString& message) {
    QString text = QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: \"") + senderClassName;
    if (senderName) text += QStringLiteral("\", SenderName: \"") + *senderName;
    text += QStringLiteral("\", ExceptionClassName: \"") + exceptionClassName;
    text += QStringLiteral("\", Message: \"") + message + QStringLiteral("\")");
    return text;
}

QByteArray formatLine(const QString& text) {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
    // Escaping comes before the CR LF is added, so the line's own ending stays real.
    const QString line =
        stamp + exeinfo::programFileName() + QStringLiteral(" - ") + escapeControls(text);
    return toBig5(line) + "\r\n";
}

}  // namespace actionlog

namespace {

// A log marked read-only (no write bit for its owner) is left alone by everyone, the
// administrator included, as the read-only mark is honoured on the system the log comes from.
bool readOnly(const QFileInfo& info) {
    // For root, isWritable can be true whatever the mode bits say, hence the separate test of the
    // owner's bit.
    return !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
}

}  // namespace

void TrimActionLog() {
    try {
        const QString path = actionlog::path();
        QFileInfo info(path);
        if (!info.exists() || info.isSymLink() || readOnly(info)) return;
        // Never through a link, never a FIFO or device, never more than the bound.
        safefile::ReadOptions in;
        in.links = safefile::Links::Refuse;
        in.maxBytes = actionlog::kMaxLogBytes;
        QByteArray data;
        if (safefile::readRegular(path, &data, nullptr, in) != safefile::ReadStatus::Ok) return;
        const QList<QByteArray> lines = actionlog::splitLines(data);
        if (lines.size() <= actionlog::kMaxLines) return;
        safefile::WriteOptions outOptions;
        outOptions.links = safefile::Links::Refuse;
        safefile::DurableFile out(path, outOptions);
        if (!out.open(QIODevice::WriteOnly)) return;
        // With 3005 lines, writing starts at index 5. Each kept line gets CR LF, whatever ended it
        // before. A short write returns before commit, so the old log stays.
        for (qsizetype i = lines.size() - actionlog::kMaxLines; i < lines.size(); ++i) {
            if (out.write(lines.at(i)) != lines.at(i).size() || out.write("\r\n", 2) != 2) return;
        }
        out.commit();
    } catch (...) {
        // Logging never disturbs the program.
    }
}

void WriteActionLog(const QString& text) {
    try {
        const QByteArray line = actionlog::formatLine(text);
        const QString path = actionlog::path();
        QFileInfo info(path);
        if (info.exists() && readOnly(info)) return;
        // One write per line on a file opened for appending, so that lines of two running
        // programs never mix. Never through a link, never into a FIFO or a device.
        const int fd = ::open(
            QFile::encodeName(path).constData(),
            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return;
        struct stat st {};
        // Checks the opened descriptor rather than the path, so the file tested is the one written
        // to.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            ssize_t n;
            do {
                n = ::write(fd, line.constData(), size_t(line.size()));
            } while (n < 0 && errno == EINTR);
        }
        ::close(fd);
    } catch (...) {
    }
}

namespace {

void logAndShow(const QString& senderClassName, const QString* senderName,
                const std::exception& e) {
    try {
        const QString message = exceptionMessage(e);
        WriteActionLog(
            actionlog::errorText(senderClassName, senderName, exceptionClassName(e), message));
        // The user has seen an error already shown in a box of its own: it is only logged.
        if (!dynamic_cast<const EShownError*>(&e)) ShowException(message);
    } catch (...) {
    }
}

}  // namespace

void AppException(const QObject* sender, const std::exception& e) {
    if (!sender) {
        logAndShow(QString(), nullptr, e);
        return;
    }
    const QString className = QString::fromLatin1(sender->metaObject()->className());
    const QString name = sender->objectName();
    logAndShow(className, &name, e);
}

void AppException(const QString& senderClassName, const std::exception& e) {
    logAndShow(senderClassName, nullptr, e);
}
