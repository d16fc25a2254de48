// The four message boxes every window uses (ErrorMsg, ConfirmMsg, InfoMsg, ChineseMessageDlg),
// all shown through one service. Tests script the answers in advance and read back what was
// shown, so that no test ever blocks on a modal box.
#pragma once

#include "framework/data/MessageKinds.h"

#include <QList>
#include <QString>

#include <functional>

// One box as it was shown.
struct ShownMessage {
    TMsgDlgType type;
    QString title;
    QString text;
    TMsgDlgButtons buttons;
    QList<QString> captions;  // button captions in their order on the box
    bool beeped;              // a beep came right before the box
};

class MessageService {
public:
    // Shows a box modally and returns the button pressed.
    static int show(TMsgDlgType type, const QString& text, TMsgDlgButtons buttons, bool chinese,
                    bool beep);
    // The application's standard error display: an error box titled with the application's
    // title, the error's message and OK.
    static void showException(const QString& message);

    // --- scripting for tests ---
    // When scripted, boxes are not shown: each takes the next queued answer (or, when none is
    // queued, the first of its buttons in the order OK, Yes, …) and is recorded.
    static void setScripted(bool on);
    static bool scripted();
    static void queueAnswer(int modalResult);
    static QList<ShownMessage> takeShown();
    // Called after a box is recorded in scripted mode (lets a GUI test act "while it is open").
    static void setOnShown(std::function<void(const ShownMessage&)> hook);
    // Counts beeps sounded through beep().
    static void beep();
    static int beepCount();

    // For a program whose users read only Chinese: every box gets the Chinese title and button
    // captions of ChineseMessageDlg (off by default).
    static void setChineseEverywhere(bool on);

    // The application's title, used by ChineseMessageDlg for the custom kind (the program's
    // name until set).
    static void setApplicationTitle(const QString& title);
    static QString applicationTitle();
};

// Beeps, then shows the standard error box.
void ErrorMsg(const QString& text, TMsgDlgButtons buttons = mbOKOnly);
int ConfirmMsg(const QString& text, TMsgDlgButtons buttons = mbYesNo);
int InfoMsg(const QString& text, TMsgDlgButtons buttons = mbOKOnly);
// The box with Chinese title and button captions.
int ChineseMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
// The standard display of an error no handler caught (MessageService::showException).
void ShowException(const QString& message);
