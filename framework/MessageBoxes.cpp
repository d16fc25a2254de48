#include "framework/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <utility>

namespace {

struct State {
    bool scripted = false;
    std::deque<int> answers;
    QList<ShownMessage> shown;
    std::function<void(const ShownMessage&)> onShown;
    int beeps = 0;
    bool pendingBeep = false;
    QString appTitle;
    bool allChinese = false;
};

State& state() {
    static State s;
    return s;
}

struct ButtonInfo {
    TMsgDlgBtn btn;
    QMessageBox::StandardButton standard;
    int result;
    const char16_t* chinese;
    const char* platform;
};

// In the order the platform places them on a box.
constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes, u"是", "Yes"},
    {mbNo, QMessageBox::No, mrNo, u"否", "No"},
    {mbOK, QMessageBox::Ok, mrOk, u"確定", "OK"},
    {mbCancel, QMessageBox::Cancel, mrCancel, u"取消", "Cancel"},
    {mbAbort, QMessageBox::Abort, mrAbort, u"放棄", "Abort"},
    {mbRetry, QMessageBox::Retry, mrRetry, u"重試", "Retry"},
    {mbIgnore, QMessageBox::Ignore, mrIgnore, u"忽略", "Ignore"},
    {mbAll, QMessageBox::Apply, mrAll, u"全部", "All"},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll, u"全否", "No to All"},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll, u"全是", "Yes to All"},
    {mbHelp, QMessageBox::Help, mrNone, u"輔助", "Help"},
};

QString platformTitle(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QStringLiteral("Warning");
        case mtError:
            return QStringLiteral("Error");
        case mtInformation:
            return QStringLiteral("Information");
        case mtConfirmation:
            return QStringLiteral("Confirm");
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

int defaultAnswer(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbNo, mbCancel})
        if (buttons & btn(b))
            for (const ButtonInfo& info : kButtons)
                if (info.btn == b) return info.result;
    return mrNone;
}

}  // namespace

namespace {

// Records a box in scripted mode, else shows it modally; returns the button pressed.
int present(ShownMessage shown) {
    State& s = state();
    if (s.scripted) {
        s.shown.append(shown);
        if (s.onShown) s.onShown(shown);
        if (!s.answers.empty()) {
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
    qsizetype caption = 0;
    for (const ButtonInfo& info : kButtons) {
        if (!(shown.buttons & btn(info.btn))) continue;
        QAbstractButton* b = box.addButton(info.standard);
        b->setText(shown.captions.value(caption++));
        results.insert(b, info.result);
    }
    box.exec();
    return results.value(box.clickedButton(), mrCancel);
}

}  // namespace

int MessageService::show(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons,
                         bool chinese, bool beep) {
    State& s = state();
    chinese = chinese || s.allChinese;
    if (beep) MessageService::beep();
    ShownMessage shown{
        type, chinese ? chineseTitle(type) : platformTitle(type), text, buttons, {}, s.pendingBeep};
    s.pendingBeep = false;
    for (const ButtonInfo& info : kButtons) {
        if (!(buttons & btn(info.btn))) continue;
        shown.captions.append(chinese ? QString::fromUtf16(info.chinese)
                                      : QString::fromLatin1(info.platform));
    }
    return present(std::move(shown));
}

void MessageService::showException(const QString& message) {
    State& s = state();
    const QString ok = s.allChinese ? QStringLiteral("確定") : QStringLiteral("OK");
    ShownMessage shown{
        mtError, applicationTitle(), message, mbOKOnly, {ok}, std::exchange(s.pendingBeep, false)};
    present(std::move(shown));
}

void MessageService::setScripted(bool on) {
    state().scripted = on;
}
bool MessageService::scripted() {
    return state().scripted;
}
void MessageService::queueAnswer(int modalResult) {
    state().answers.push_back(modalResult);
}
QList<ShownMessage> MessageService::takeShown() {
    return std::exchange(state().shown, {});
}
void MessageService::setOnShown(std::function<void(const ShownMessage&)> hook) {
    state().onShown = std::move(hook);
}

void MessageService::beep() {
    State& s = state();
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
    return title.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                           : title;
}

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
