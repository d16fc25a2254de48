/*
 * Puts one handler in front of Qt's messages, driven by file-level variables that handleQtMessages
 * sets. A fatal message is printed and ends the process whatever the switch says; others are
 * dropped or passed on. displayNamed uses none of this state.
 */
#include "platform/os/QtMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace rpt::os {
namespace {

const char* g_program = "rpt1106";
bool g_show = false;
QtMessageHandler g_previous = nullptr;

// Written straight to the descriptor, since the _exit in handler flushes no stdio buffers.
void printLine(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    (void)!::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt gives up only when it cannot go on: most often no display or no platform plugin.
        const bool display = message.contains(QLatin1String("platform plugin")) ||
                             message.contains(QLatin1String("display"));
        printLine(display ? QString::fromUtf16(u"%1: 無法開啟視窗：連不上顯示器 (DISPLAY=%2)")
                                .arg(QLatin1String(g_program),
                                     qEnvironmentVariable("DISPLAY", QStringLiteral("未設定")))
                          : QString::fromUtf16(u"%1: 無法繼續執行：%2")
                                .arg(QLatin1String(g_program), message));
        ::_exit(kExitNoDisplay);
    }
    if (!g_show) return;
    if (g_previous)
        g_previous(type, context, message);
    else
        printLine(message);
}

}  // namespace

// Keeps the pointer, not a copy, so program must outlive the handler. To be called once: a second
// call would get handler itself back as g_previous, and a shown message would recurse.
void handleQtMessages(const char* program) {
    g_program = program;
    g_show = qEnvironmentVariableIntValue("RPT1106_QT_MESSAGES") == 1;
    g_previous = qInstallMessageHandler(handler);
}

// Tests only that a variable is non-empty; a display that is named but unreachable is left to
// handler's fatal branch.
bool displayNamed(const char* program) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    printLine(
        QString::fromUtf16(u"%1: 無法開啟視窗：沒有顯示器 (DISPLAY 未設定)；請在圖形桌面中執行，"
                           u"或以 xvfb-run %1 執行")
            .arg(QLatin1String(program)));
    return false;
}

}  // namespace rpt::os
