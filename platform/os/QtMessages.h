// Qt's own messages in the system's programs. They are kept off standard error, which a script
// reads for the tool's own messages ("QStandardPaths: XDG_RUNTIME_DIR not set" is not one) and
// where a window program without a display says so in one line; RPT1106_QT_MESSAGES=1 lets them
// through for a developer. A fatal one (no display to open a window on, no platform plugin)
// ends the program with one line in Chinese and exit code 2 instead of an abort.
#pragma once

namespace rpt::os {

// Installs the handler; program names the program in the line of a fatal message.
void handleQtMessages(const char* program);

// A window program before its application object: false, with one line on standard error,
// when no display is named (DISPLAY and WAYLAND_DISPLAY unset and no QT_QPA_PLATFORM).
bool displayNamed(const char* program);

// The exit code of a window program that could not open its window.
inline constexpr int kExitNoDisplay = 2;

}  // namespace rpt::os
