/*
 * Turns test steps into Qt mouse and key events on a live window, so focus changes and the
 * handlers behind them run as in use. openWindow() comes first, since the keyboard helpers depend
 * on an active window. typeHere() and press() send to whatever has the focus, so their result
 * depends on the step before them. shown() and shownTexts() empty the same list of messages, so
 * each message can be read only once.
 */
#include "tests/gui/support/MainWindowFixture.h"

#include "app/gui/EntryPages.h"
#include "app/gui/FileDialogs.h"
#include "platform/text/Cp950.h"
#include "platform/vcl/MaskEdit.h"
#include "platform/os/SystemDir.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace rpt;

namespace fixture {

QString historyPath() {
    return systemdir::file(QStringLiteral("RPT1106.ini"));
}

std::unique_ptr<TfmBase1> openWindow() {
    MessageService::setScripted(true);
    // Drops messages left over from an earlier test.
    MessageService::takeShown();
    FileDialog::setScripted(true);
    // Done before the window exists, so no applicant stored by an earlier test can be recalled.
    QFile::remove(historyPath());
    auto w = std::make_unique<TfmBase1>(QStringList{QCoreApplication::applicationFilePath()});
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get())) qWarning("main window not active");
    return w;
}

// Ends the whole run on an unknown name, so callers need not check for null.
QWidget* control(TfmBase1& w, const char* name) {
    QWidget* c = w.pages()->control(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

QLineEdit* edit(TfmBase1& w, const char* name) {
    return w.pages()->edit(name);
}

void clickTab(TfmBase1& w, const char* pageControl, const QString& caption) {
    auto* tabs = qobject_cast<QTabWidget*>(control(w, pageControl));
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(i).center());
            return;
        }
    }
    qFatal("no tab");
}

void typeInto(TfmBase1& w, const char* name, const QString& text) {
    QLineEdit* e = edit(w, name);
    // Clicks 4 pixels inside the right edge to give the field the focus; the key sent next settles
    // where the caret stands.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
    // A masked field is typed from its first position, a plain one at the end of its text.
    const bool masked = !static_cast<TCustomMaskEdit*>(e)->EditMask().isEmpty();
    QTest::keyClick(e, masked ? Qt::Key_Home : Qt::Key_End);
    typeHere(text);
}

void typeHere(const QString& text) {
    for (QChar c : text) {
        // Looked up again for each character, because typing one may move the focus.
        QWidget* f = QApplication::focusWidget();
        if (!f) qFatal("no focus");
        if (c.unicode() < 0x80)
            QTest::keyClicks(f, QString(c));
        else  // typed through an input method: a key event that carries only its text
            QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* f = QApplication::focusWidget();
    // Lets command keys such as F4 reach the window when no control has the focus.
    if (!f) f = QApplication::activeWindow();
    QTest::keyClick(f, key, modifiers);
}

void click(TfmBase1& w, const char* name) {
    QWidget* c = control(w, name);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
}

QString focusName() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

QList<ShownMessage> shown() {
    return MessageService::takeShown();
}

QList<QString> shownTexts() {
    QList<QString> out;
    for (const ShownMessage& m : MessageService::takeShown()) out << m.text;
    return out;
}

// The record holds encoded bytes, not QString text.
QString value(TfmBase1& w, Field f) {
    return cp950::decode(w.record().value(f));
}

void fillComplete(TfmBase1& w) {
    typeInto(w, "Edit4", QStringLiteral("12345678"));
    typeInto(w, "Edit1", QStringLiteral("公司"));
    typeInto(w, "Edit2", QStringLiteral("地址"));
    typeInto(w, "Edit5", QStringLiteral("聯絡人"));
    typeInto(w, "Edit6", QStringLiteral("02-1234"));
    // Leaving the page offers the applicant as the factory: answered Yes.
    w.pages()->showPage(Page::Factories);
    w.pages()->showPage(Page::Product);
    typeInto(w, "Edit13", QStringLiteral("產品"));
    typeInto(w, "Edit15", QStringLiteral("T-1"));
    w.pages()->showTab(ProductTab::Codes);
    typeInto(w, "HMaskEdit4", QStringLiteral("85044010001"));
    click(w, "SpeedButton39");
    // Both counts must be exactly 1, so the lists have to be empty at the start, as after
    // openWindow() or Clear.
    if (w.record().count(ListId::ClassificationCodes) != 1) qFatal("code not added");
    if (w.record().count(ListId::Factories) != 1) qFatal("factory not added");
    // Discards the messages caused here, so the caller's next check sees only its own.
    shown();
}

}  // namespace fixture
