// Routines the framework's components share: the default input method, access to published
// properties by name (how components find each other's "StyleLink", "SQLScript", "USERMan",
// "Color" and "Font" without knowing each other's classes), the keyboard state, left padding and
// focus stepping for the entry controls, semicolon-separated field lists, and the hand-over of
// an error raised inside an event handler to the application's error display.
#pragma once

#include "platform/os/InputMethod.h"
#include "platform/vcl/KeyText.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;
class QWidget;

// --- default input method ---
// Reads "IME_NAME" under "\Software\Corvane" (local machine) from the settings store, writing
// "注音" there when it is missing or empty; when the store cannot be read or written the name
// is "注音". Nothing is reported.
void LoadDefaultIme();
QString DefaultImeName();
TImeMode DefaultImeMode();
// At program end.
void ClearDefaultIme();

// --- published properties by name ---
// The object held by a published property of class type, or nullptr (no such property, or a
// property of another type).
QObject* GetObjectPropByName(const QObject* component, const char* name);
// Writes an object property: a font already held takes over the attributes of the given
// object (which must be a font: EInvalidCast otherwise); any other object property is set to
// the object. A missing property, or one not of class type, is left alone.
void SetObjectPropByName(QObject* component, const char* name, QObject* value);
// Writes a value property: integer and set properties take the value as an integer, text and
// character properties as text; other kinds, and a missing property, are left alone.
void SetPropValueByName(QObject* control, const char* name, const QVariant& value);

// --- keyboard ---
// Shift, Ctrl and Alt held now (or as last forced).
TShiftState ReadModifierKeys();
// Makes later ReadModifierKeys calls of the user-interface thread see this state (the program
// cannot write the system's keyboard state; only its own queries see the forced keys).
void ForceModifierKeys(TShiftState keys);
// Back to the real keyboard state.
void ReleaseForcedModifierKeys();

// --- entry controls ---
// Puts c in front of text until it is n characters long; a longer text is unchanged.
QString PadLeft(const QString& text, QChar c, int n);
// Moves the focus from the control to the next (or previous) tab stop of its window, wrapping
// around. A control that is not inside a window does nothing.
void FocusNextControl(QWidget* control, bool backwards);
// Selection start and end of an edit (the framework's edits count code-page bytes, a plain
// QLineEdit characters); equal when nothing is selected.
void GetEditSelection(const QWidget* edit, int& start, int& end);

// --- field lists ---
// The item starting at the 1-based position up to the next ';' (blanks kept); pos moves past
// the item and its ';'.
QString NextListItem(const QString& text, int& pos);
// The non-empty items joined with ';'.
QString NormalizeFieldList(const QString& text);
// Replaces the list by the non-empty items in order.
void SplitFieldList(const QString& text, QStringList& list);

// --- errors raised in event handlers ---
// Qt cannot carry an exception through its event loop, so a framework handler that has to
// raise an error (the wrong date on leaving a date edit) hands it over here: it reaches the
// application's exception handling (AppExceptions.h) as an EQelError with this message.
void ReportRaisedError(const QObject* sender, const QString& message);
