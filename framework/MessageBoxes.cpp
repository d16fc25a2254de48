/*
 * Builds and shows the program's message boxes, or, in scripted mode, records them and answers
 * without opening a window. The free functions at the end choose type, language and beep, and
 * MessageService::show() turns that into a ShownMessage with title and captions. showException()
 * builds its own. Both end in present(), which is where the two modes part. The mode, queued
 * answers, recorded boxes, beep marks and application title sit in one process-wide State, so a
 * setting made anywhere affects later boxes throughout the program.
 */
#include "framework/MessageBoxes.h"

#include "platform/vcl/PlatformLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <deque>
#include <utility>

namespace {

struct State {
    bool scripted = false;
    // Answers for scripted boxes, first in, first out; one is used up per box.
    std::deque<int> answers;
    QList<ShownMessage> shown;
    std::function<void(const ShownMessage&)> onShown;
    int beeps = 0;
    // Set by beep() and cleared by the next box, which carries it as its own beep mark.
    bool pendingBeep = false;
    QString appTitle;
    bool allChinese = false;
};

// Created at the first call, so static initialisers elsewhere can already use it. No lock guards
// the fields, and Qt widgets belong to the GUI thread anyway.
State& state() {
    static State s;
    return s;
}

struct ButtonInfo {
    TMsgDlgBtn btn;
    QMessageBox::StandardButton standard;
    int result;
    const char16_t* chinese;
    const char* platform;  // the platform's caption, as Qt's translations know it
    const char* context;
};

// In the order the platform places them on a box.
constexpr char kQtButtons[] = "QPlatformTheme";
// The row order is a contract: show() appends captions in this order and present() hands them out
// in the same order. The English strings are translation keys, so they must match Qt's spelling,
// ampersands included, or the lookup falls back to English. Qt has no standard All button, so
// mbAll borrows Apply and gets its own caption.
constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes, u"是", "&Yes", kQtButtons},
    {mbNo, QMessageBox::No, mrNo, u"否", "&No", kQtButtons},
    {mbOK, QMessageBox::Ok, mrOk, u"確定", "OK", kQtButtons},
    {mbCancel, QMessageBox::Cancel, mrCancel, u"取消", "Cancel", kQtButtons},
    {mbAbort, QMessageBox::Abort, mrAbort, u"放棄", "Abort", kQtButtons},
    {mbRetry, QMessageBox::Retry, mrRetry, u"重試", "Retry", kQtButtons},
    {mbIgnore, QMessageBox::Ignore, mrIgnore, u"忽略", "Ignore", kQtButtons},
    {mbAll, QMessageBox::Apply, mrAll, u"全部", "All", vcl::kMsgDlgContext},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll, u"全否", "N&o to All", kQtButtons},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll, u"全是", "Yes to &All", kQtButtons},
    {mbHelp, QMessageBox::Help, mrNone, u"輔助", "Help", kQtButtons},
};

// The platform's words, in the language whose translations are installed (English without).
QString platformCaption(const ButtonInfo& info) {
    return vcl::withoutMnemonic(QCoreApplication::translate(info.context, info.platform));
}

const ButtonInfo& buttonInfo(TMsgDlgBtn b) {
    for (const ButtonInfo& info : kButtons)
        if (info.btn == b) return info;
    // A button missing from the table gets the Yes row, so the reference is always valid.
    return kButtons[0];
}

QString platformWord(const char* source) {
    return QCoreApplication::translate(vcl::kMsgDlgContext, source);
}

QString platformTitle(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return platformWord("Warning");
        case mtError:
            return platformWord("Error");
        case mtInformation:
            return platformWord("Information");
        case mtConfirmation:
            return platformWord("Confirm");
        // A custom box has no word of its own and takes the application title.
        case mtCustom:
            break;
    }
    return MessageService::applicationTitle();
}

QString chineseTitle(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QStringLiteral("警告");
        case mtError:
            return QStringLiteral("錯誤");
        case mtInformation:
            return QStringLiteral("資訊");
        case mtConfirmation:
            return QStringLiteral("確認");
        case mtCustom:
            break;
    }
    return MessageService::applicationTitle();
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        case mtCustom:
            break;
    }
    return QMessageBox::NoIcon;
}

// Stands in for the user when no answer is queued, trying OK, Yes, No, then Cancel. Yes with No
// and Cancel gives mrYes; Abort with Retry and Ignore matches none and gives mrNone.
int defaultAnswer(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbNo, mbCancel})
        if (buttons & btn(b))
            for (const ButtonInfo& info : kButtons)
                if (info.btn == b) return info.result;
    return mrNone;
}

}  // namespace

namespace {

// Room (px) a window frame takes in a title bar beside the title: icon and three buttons.
constexpr int kTitleFrame = 120;

// Records a box in scripted mode, else shows it modally; returns the button pressed.
int present(ShownMessage shown) {
    State& s = state();
    if (s.scripted) {
        s.shown.append(shown);
        // Called after recording but before the queue is read, so the hook can still queue the
        // answer for this very box.
        if (s.onShown) s.onShown(shown);
        if (!s.answers.empty()) {
            // Returned as queued, without checking that the box has such a button.
            const int answer = s.answers.front();
            s.answers.pop_front();
            return answer;
        }
        return defaultAnswer(shown.buttons);
    }

    QMessageBox box(iconOf(shown.type), shown.title, shown.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Messages carry file names and typed values: never let Qt read them as markup.
    box.setTextFormat(Qt::PlainText);
    QHash<QAbstractButton*, int> results;
    // Counts only the buttons on this box, not table rows: with No and Cancel, No takes caption 0
    // and Cancel caption 1.
    qsizetype caption = 0;
    for (const ButtonInfo& info : kButtons) {
        if (!(shown.buttons & btn(info.btn))) continue;
        QAbstractButton* b = box.addButton(info.standard);
        // Must follow setText(), which replaces the button's shortcut with the one its text
        // defines, or clears it.
        b->setText(shown.captions.value(caption++));
        // A question that says "(Y/N)" takes Y and N, whatever the buttons' captions.
        if (info.btn == mbYes) b->setShortcut(QKeySequence(Qt::Key_Y));
        if (info.btn == mbNo) b->setShortcut(QKeySequence(Qt::Key_N));
        results.insert(b, info.result);
    }
    // Wide enough for its title beside the frame's icon and buttons, as the platform's boxes
    // are: a short message would otherwise cut the title down to "...".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // A title 200 px wide asks for 320 px. The spacer has no height and goes in a new last row
        // across the columns, so it only widens the box.
        const int width = QFontMetrics(box.font()).horizontalAdvance(shown.title) + kTitleFrame;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // Without a clicked button that is in the map, the answer is mrCancel.
    return results.value(box.clickedButton(), mrCancel);
}

}  // namespace

int MessageService::show(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons,
                         bool chinese, bool beep) {
    State& s = state();
    // The global switch can only add Chinese; a caller that asked for it gets it either way.
    chinese = chinese || s.allChinese;
    // Must come before the message is built, so that this beep is in its mark.
    if (beep) MessageService::beep();
    ShownMessage shown{
        type, chinese ? chineseTitle(type) : platformTitle(type), text, buttons, {}, s.pendingBeep};
    // Cleared before present(), because a hook or the modal event loop may open another box, which
    // must not inherit the beep.
    s.pendingBeep = false;
    for (const ButtonInfo& info : kButtons) {
        if (!(buttons & btn(info.btn))) continue;
        shown.captions.append(chinese ? QString::fromUtf16(info.chinese) : platformCaption(info));
    }
    return present(std::move(shown));
}

// Uses the application title instead of the word for an error, makes no beep itself, and drops the
// answer, since OK is the only button.
void MessageService::showException(const QString& message) {
    State& s = state();
    const QString ok = s.allChinese ? QStringLiteral("確定") : platformCaption(buttonInfo(mbOK));
    ShownMessage shown{
        mtError, applicationTitle(), message, mbOKOnly, {ok}, std::exchange(s.pendingBeep, false)};
    present(std::move(shown));
}

// Switches the mode only; queued answers and recorded boxes stay for later.
void MessageService::setScripted(bool on) {
    state().scripted = on;
}
bool MessageService::scripted() {
    return state().scripted;
}
void MessageService::queueAnswer(int modalResult) {
    state().answers.push_back(modalResult);
}
// Hands over the recorded boxes and leaves the list empty, so each is reported once.
QList<ShownMessage> MessageService::takeShown() {
    return std::exchange(state().shown, {});
}
void MessageService::setOnShown(std::function<void(const ShownMessage&)> hook) {
    state().onShown = std::move(hook);
}

void MessageService::beep() {
    State& s = state();
    // Counted in both modes, while the sound is left out in scripted mode.
    ++s.beeps;
    s.pendingBeep = true;
    if (!s.scripted) QApplication::beep();
}

int MessageService::beepCount() {
    return state().beeps;
}
void MessageService::setChineseEverywhere(bool on) {
    state().allChinese = on;
}

void MessageService::setApplicationTitle(const QString& title) {
    state().appTitle = title;
}
QString MessageService::applicationTitle() {
    // Until a window sets it, the title is the program's name, as on the original platform.
    const QString& title = state().appTitle;
    // Only the last extension is dropped: my.app.exe gives my.app. Setting an empty title brings
    // this name back.
    return title.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                           : title;
}

// The only one of these helpers that beeps. The answer is discarded, even when several buttons are
// offered.
void ErrorMsg(const QString& text, TMsgDlgButtons buttons) {
    MessageService::show(mtError, text, buttons, false, true);
}
int ConfirmMsg(const QString& text, TMsgDlgButtons buttons) {
    return MessageService::show(mtConfirmation, text, buttons, false, false);
}
int InfoMsg(const QString& text, TMsgDlgButtons buttons) {
    return MessageService::show(mtInformation, text, buttons, false, false);
}
int ChineseMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageService::show(type, text, buttons, true, false);
}
void ShowException(const QString& message) {
    MessageService::showException(message);
}
