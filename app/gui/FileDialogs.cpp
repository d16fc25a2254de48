/*
 * Runs the open, save and PDF file dialogs, each a single process-wide object built from a
 * constant definition. A call to execute() shows the dialog, completes the extension, and
 * remembers the result as that dialog's next proposal. The folder of the result is shared by the
 * three dialogs. With scripting on, no window appears: results come from a queue of names, and
 * each request is logged for the caller to collect.
 */
#include "app/gui/FileDialogs.h"

#include "framework/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <deque>

namespace rpt {
namespace {

constexpr char16_t kFilter[] = u"MCN Files [*.MCN]|*.MCN|All Files [*.*]|*.*";

constexpr FileDialogDef kOpen{u"MCN", u"TWMCN000", kFilter, false};
constexpr FileDialogDef kSave{u".MCN", u"TWMCN000", kFilter, true};
constexpr FileDialogDef kPdf{u".pdf", u"TWMCN000", u"PDF Files [*.pdf]|*.pdf", true};

QString& lastFolderUsed() {
    static QString folder;
    return folder;
}

struct Script {
    bool on = false;
    std::deque<QString> names;
    QList<FileDialog::Shown> shown;
};

Script& script() {
    static Script s;
    return s;
}

QString pathMissingMessage(const QString& name) {
    return QDir::toNativeSeparators(name) +
           QStringLiteral("\r\n路徑不存在。\r\n請確認輸入的路徑是正確的。");
}

}  // namespace

// A typed folder name moves the dialog into that folder instead of ending it. The name is resolved
// against the folder on display, so ".." goes up one level, while an absolute path stands as
// typed.
void PlatformFileDialog::accept() {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text().trimmed() : QString();
    if (!typed.isEmpty()) {
        const QFileInfo info(QDir(directory()).filePath(typed));
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            edit->clear();
            return;
        }
    }
    QFileDialog::accept();
}

FileDialog& FileDialog::open() {
    static FileDialog d(kOpen);
    return d;
}

FileDialog& FileDialog::save() {
    static FileDialog d(kSave);
    return d;
}

FileDialog& FileDialog::pdf() {
    static FileDialog d(kPdf);
    return d;
}

QString FileDialog::initialFolder() {
    return QDir::homePath();
}

QString FileDialog::lastFolder() {
    const QString& folder = lastFolderUsed();
    return folder.isEmpty() ? initialFolder() : folder;
}

QString FileDialog::qtFilter() const {
    // "caption|pattern|caption|pattern": patterns match either letter case, as on the
    // platform whose names they were written for.
    const QStringList parts = QString::fromUtf16(def_.filter).split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
        else if (pattern.toLower() != pattern)
            pattern += u' ' + pattern.toLower();
        out << parts[i] + QStringLiteral(" (") + pattern + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QString FileDialog::proposed() const {
    if (!fileName_.isEmpty()) return fileName_;
    return QDir(initialFolder()).filePath(QString::fromUtf16(def_.proposedName));
}

// Any existing suffix is kept: with kSave "report" becomes "report.MCN", but "report.txt" stays.
// An empty name, meaning cancelled, must stay empty.
QString FileDialog::withDefaultExt(const QString& name) const {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    QString ext = QString::fromUtf16(def_.defaultExt);
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    return name + u'.' + ext;
}

QString FileDialog::execute(QWidget* parent) {
    return execute(parent, proposed());
}

QString FileDialog::execute(QWidget* parent, const QString& proposal) {
    Script& s = script();
    QString chosen;
    if (s.on) {
        s.shown.append({def_.save, proposal});
        // An empty queue leaves the name empty, which the caller sees as a cancelled dialog.
        if (!s.names.empty()) {
            chosen = s.names.front();
            s.names.pop_front();
        }
    } else {
        for (;;) {
            PlatformFileDialog dlg(parent);
            dlg.setAcceptMode(def_.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // AnyFile: the open dialog takes a name that does not exist, so that the reader
            // can say what is wrong with it.
            dlg.setFileMode(QFileDialog::AnyFile);
            dlg.setNameFilter(qtFilter());
            QString ext = QString::fromUtf16(def_.defaultExt);
            if (ext.startsWith(u'.')) ext.remove(0, 1);
            dlg.setDefaultSuffix(ext);
            const QFileInfo start(proposal);
            dlg.setDirectory(start.absolutePath());
            dlg.selectFile(start.fileName());
            // Cancelling returns before anything is stored, so the previous name and folder
            // remain.
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
            chosen = dlg.selectedFiles().constFirst();
            // Only the folder must exist, not the file. Otherwise the message appears and a new
            // dialog starts from the same proposal.
            if (QFileInfo(chosen).absoluteDir().exists()) break;
            ErrorMsg(pathMissingMessage(chosen));
        }
    }
    chosen = withDefaultExt(chosen);
    if (!chosen.isEmpty()) {
        fileName_ = chosen;
        lastFolderUsed() = QFileInfo(chosen).absolutePath();
    }
    return chosen;
}

// Switching either way drops queued names and the log, so queue names after turning scripting on
// and take the log before turning it off.
void FileDialog::setScripted(bool on) {
    script().on = on;
    script().names.clear();
    script().shown.clear();
}

void FileDialog::setNextFileName(const QString& name) {
    script().names.push_back(name);
}

QList<FileDialog::Shown> FileDialog::takeShown() {
    QList<Shown> out;
    // The swap empties the log, so each request is reported once.
    out.swap(script().shown);
    return out;
}

}  // namespace rpt
