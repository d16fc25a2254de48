/*
 * Reads one line from standard input, prompting and switching echo off only when that input is a
 * terminal.
 */
#include "register/cli/TerminalInput.h"

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace rpt::reg::cli {
namespace {

std::optional<std::string> readLine() {
    std::string line;
    int ch = 0;
    while ((ch = std::getchar()) != EOF && ch != '\n') line.push_back(char(ch));
    // End of input with nothing read gives nullopt, while a bare Enter gives an empty string; a
    // last line without a newline still counts.
    if (ch == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readSecret(const QString& prompt) {
    if (!stdinIsTerminal()) {
        const std::optional<std::string> line = readLine();
        if (!line) return std::nullopt;
        return QString::fromStdString(*line);
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also throws away what was typed before echo went off.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const std::optional<std::string> line = readLine();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the line is ended here.
    std::fputs("\n", stderr);
    if (!line) return std::nullopt;
    return QString::fromStdString(*line);
}

}  // namespace rpt::reg::cli
