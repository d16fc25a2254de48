// The action and exception log, Action.Log beside the program: start and end of a run and every
// error that reaches the application's error handling, one Big5 line each, ended by CR LF.
// Nothing here ever raises or reports a failure: a log that cannot be read or written is left
// as it is and the program goes on.
#pragma once

#include "platform/text/ControlText.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

// Cuts the log to its newest kMaxLines lines. The file is replaced atomically, so a failed
// trim leaves it as it was; a read-only log is not touched.
void TrimActionLog();
// Appends one line: stamp, program name, " - " and the event text.
void WriteActionLog(const QString& text);
// The handler for errors that escape an event handler: logs the error line, then shows the
// error in the application's standard error box. A sender that is not a component (a plain
// function, no object) is named by its class only.
void AppException(const QObject* sender, const std::exception& e);
void AppException(const QString& senderClassName, const std::exception& e);

namespace actionlog {

constexpr int kMaxLines = 3000;
// A log larger than this is not read, so not trimmed (some 200,000 lines).
constexpr qint64 kMaxLogBytes = 64 * 1024 * 1024;
constexpr int kQuietParameterCount = 5;  // runs with more parameters than this are logged

// The folder holding Action.Log: the program's folder unless set (tests point it elsewhere).
void setFolder(const QString& folder);
QString folder();
QString path();

// Event texts. parameters[0] is the program's full path; parameter 2 is written as "***".
QString startText(const QStringList& parameters);
QString endText();
// Pieces 3 and 4 (the sender's name) only when senderName is given.
QString errorText(const QString& senderClassName, const QString* senderName,
                  const QString& exceptionClassName, const QString& message);

// One whole line as written to the file, CR LF included. A character code page 950 cannot
// hold is written as <U+XXXX> rather than dropped or turned into '?'.
// Control characters of the event text (parameters and messages come from outside) are
// written as visible escapes by the one rule of controltext::escapeControls, so that no text
// can start a line of its own or reach a terminal that shows the log.
QByteArray formatLine(const QString& text);
using controltext::escapeControls;

}  // namespace actionlog
