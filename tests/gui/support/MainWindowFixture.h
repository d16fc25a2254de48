// Drives the real main window as a user would: a window of its own per test, boxes and file
// dialogs answered in advance, the history in the test's own system folder.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/gui/RPT1106FM_NEW.h"
#include "framework/MessageBoxes.h"

#include <QList>
#include <QString>

#include <memory>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace rpt {
class EntryPages;
}

namespace fixture {

// A shown, active main window started without parameters. Scripts the boxes and dialogs.
std::unique_ptr<rpt::TfmBase1> openWindow();

// The history file of the test's system folder (removed by openWindow).
QString historyPath();

// Controls by name.
QWidget* control(rpt::TfmBase1& w, const char* name);
QLineEdit* edit(rpt::TfmBase1& w, const char* name);

// Clicks the tab of a page control ("PageControl1", "PageControl2") by caption.
void clickTab(rpt::TfmBase1& w, const char* pageControl, const QString& caption);
// Clicks into an edit (the caret at its end) and types the text key by key.
void typeInto(rpt::TfmBase1& w, const char* name, const QString& text);
// Types into whatever has the focus.
void typeHere(const QString& text);
// A key pressed where the focus is.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks a button by name.
void click(rpt::TfmBase1& w, const char* name);
// The name of the control that has the focus.
QString focusName();

// The boxes shown since the last call, as "text" entries.
QList<QString> shownTexts();
QList<ShownMessage> shown();

// A record value decoded.
QString value(rpt::TfmBase1& w, rpt::Field f);

// Fills the record through the window's fields with a complete new application.
void fillComplete(rpt::TfmBase1& w);

}  // namespace fixture
