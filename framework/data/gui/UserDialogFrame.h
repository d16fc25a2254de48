// The frame both user dialogs share: fixed size, centred on the screen, no border icons, the
// Big5 "System" font 16 pixels high.
#pragma once

class QDialog;
class QPushButton;
class QRect;
class QString;

void SetUpUserDialog(QDialog* dialog, int width, int height);
// A push button of a user dialog, named for the tests and the form's code, at its place.
QPushButton* NewDialogButton(QDialog* dialog, const QString& text, const char* name,
                             const QRect& place);
