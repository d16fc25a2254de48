// The open and save dialogs of Read and Save, behind one small service: each remembers the name
// chosen last and proposes it next time. Tests script the answer in advance (setNextFileName)
// and read back what each dialog proposed, so that no test blocks on a modal dialog.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace rpt {

// Qt's file dialog with the platform's answer to a typed folder name: Enter opens that folder.
// (Qt looks a typed name up against the process's working folder, so it appends the default
// extension to a folder name of the dialog's folder and returns it as a file.)
class PlatformFileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;
    void accept() override;
};

struct FileDialogDef {
    const char16_t* defaultExt;  // appended when the chosen name has no extension
    const char16_t* proposedName;
    const char16_t* filter;  // the platform's filter notation: "caption|pattern|caption|pattern"
    bool save;               // a save dialog asks before overwriting an existing file
};

class FileDialog {
public:
    // The dialogs of Read and Save, and the preview's PDF save.
    static FileDialog& open();
    static FileDialog& save();
    static FileDialog& pdf();

    // Shows the dialog modally; the chosen name, or an empty text when cancelled. A typed name
    // without extension gets the default one; in the open dialog a name that does not exist is
    // accepted (the reader then says what is wrong), only its folder must exist.
    QString execute(QWidget* parent);
    // The same, proposing the given name (folder and file) instead of the name chosen last.
    QString execute(QWidget* parent, const QString& proposal);

    // The name chosen last (empty before the first choice).
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    // The folder the dialog starts in before a name has been chosen: the user's home folder
    // (there is no drive C: to start from).
    static QString initialFolder();
    // The folder of the name chosen last in any of the dialogs; the initial folder before.
    static QString lastFolder();
    // The platform's filter in Qt's notation ("MCN Files [*.MCN] (*.MCN *.mcn);;…").
    QString qtFilter() const;

    // --- scripting for tests ---
    // When scripted no dialog is shown: execute() takes the next queued name (an empty name
    // cancels; with none queued it cancels) and records what the dialog proposed.
    static void setScripted(bool on);
    static void setNextFileName(const QString& name);
    struct Shown {
        bool save;
        QString proposed;  // the name the dialog opened with (folder and file)
    };
    static QList<Shown> takeShown();

private:
    explicit FileDialog(const FileDialogDef& def) : def_(def) {}
    QString proposed() const;
    QString withDefaultExt(const QString& name) const;

    const FileDialogDef& def_;
    QString fileName_;
};

}  // namespace rpt
