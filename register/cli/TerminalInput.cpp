#include "register/cli/TerminalInput.h"

#include "framework/data/SecretText.h"

#include <sodium.h>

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

// The line as text; the bytes read are cleared.
std::optional<QString> taken(std::optional<std::string>& line) {
    if (!line) return std::nullopt;
    QString text = QString::fromStdString(*line);
    sodium_memzero(line->data(), line->size());
    return text;
}

}  // namespace

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readSecret(const QString& prompt) {
    // Once a secret has been read the tool cannot be dumped, to its end: copies of it may be
    // left in memory freed without being cleared (the input's buffer, strings of Qt's).
    static const SecretText::Guard notDumpable;
    if (!stdinIsTerminal()) {
        std::optional<std::string> line = readLine();
        return taken(line);
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::optional<std::string> line = readLine();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fputs("\n", stderr);
    return taken(line);
}

}  // namespace rpt::reg::cli
