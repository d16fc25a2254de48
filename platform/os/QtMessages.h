// Qt's own messages in the system's programs. A command-line tool keeps them off its standard
// error, which a script reads for the tool's own messages ("QStandardPaths: XDG_RUNTIME_DIR not
// set" is not one); RPT1106_QT_MESSAGES=1 lets them through for a developer. In every program a
// fatal one (no display to open a window on, no platform plugin) ends the program with one line
// in Chinese and exit code 2 instead of an abort.
#pragma once

namespace rpt::os {

enum class QtMessages { Hidden, Shown };

// Installs the handler; program names the program in the line of a fatal message.
void handleQtMessages(const char* program, QtMessages others);

// A window program before its application object: false, with one line on standard error,
// when no display is named (DISPLAY and WAYLAND_DISPLAY unset and no QT_QPA_PLATFORM).
bool displayNamed(const char* program);

// The exit code of a window program that could not open its window.
inline constexpr int kExitNoDisplay = 2;

}  // namespace rpt::os
