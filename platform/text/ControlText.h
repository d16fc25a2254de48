// Text from outside (file names, registered fields, parameters) written where control
// characters would act: a log, a terminal. Each control character is written as a visible
// escape instead, so that no text can start a line of its own or reach a terminal as a command:
// CR as \r, LF as \n, every other C0 control, DEL and every C1 control (U+0080 to U+009F, which
// terminals take as ESC sequences too) as \xNN, two lower-case hex digits (ESC is \x1b).
// Backslashes, quotes and everything else stay as they are.
#pragma once

#include <QString>

namespace controltext {

QString escapeControls(const QString& text);

}  // namespace controltext
