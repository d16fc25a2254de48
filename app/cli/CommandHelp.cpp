/*
 * Turns rows of the command table into help texts, usage errors and a troff section. Lookups go
 * through findCommand, and each text is built from the row's own strings, with the shared exit
 * codes standing in where a row has none. The results are returned as strings, except that
 * usageError prints and hands back the exit code for its caller to return.
 */
#include "app/cli/CommandHelp.h"

#include "app/cli/Cli.h"
#include "platform/os/Programs.h"

namespace rpt::cli {
namespace {

// "--" ends the options: for "a --help" the match is found, for "-- --help" it is not, so an
// operand may look like an option.
bool before(const QStringList& arguments, bool (*match)(const QString&)) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--")) return false;
        if (match(a)) return true;
    }
    return false;
}

QString exitCodesOf(const Command& c) {
    return c.exitCodes ? QString::fromUtf16(c.exitCodes) : toolExitCodes();
}

// A line of text as troff takes it: backslashes doubled, hyphens as such, and a line that
// would start with a request made plain.
QString roffLine(const QString& line) {
    // The order matters: backslashes go first, because the later steps add backslashes that must
    // stay single. "--db" becomes "\-\-db". The zero-width "\&" keeps a leading dot or apostrophe
    // from being taken as a request.
    QString t = line;
    t.replace(u'\\', QStringLiteral("\\e"));
    t.replace(u'-', QStringLiteral("\\-"));
    if (t.startsWith(u'.') || t.startsWith(u'\'')) t.prepend(QStringLiteral("\\&"));
    return t;
}

QString roffBlock(const QString& text) {
    // No-fill mode keeps the line breaks and the column alignment of the text; without it troff
    // would join the lines into a paragraph.
    QString out = QStringLiteral(".nf\n");
    for (const QString& line : text.split(u'\n')) out += roffLine(line) + u'\n';
    return out + QStringLiteral(".fi\n");
}

}  // namespace

// Returns a pointer into the table, or null for an unknown name. With two rows of one name the
// first wins.
const Command* findCommand(const QString& name) {
    for (const Command& c : commands())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

bool isHelpOption(const QString& a) {
    return a == QLatin1String("--help") || a == QLatin1String("-h");
}

bool asksHelp(const QStringList& arguments) {
    return before(arguments, isHelpOption);
}

bool asksVersion(const QStringList& arguments) {
    return before(arguments, [](const QString& a) { return a == QLatin1String("--version"); });
}

QString usageLine(const Command& c) {
    return QString::fromUtf16(u"用法: rpt1106-cli %1 %2")
        .arg(QLatin1String(c.name), QLatin1String(c.arguments));
}

QString commandHelp(const Command& c) {
    QString text = usageLine(c) + u'\n' + QString::fromUtf16(c.summary) + u'\n';
    if (c.details) text += QString::fromUtf16(c.details) + u'\n';
    text += QString::fromUtf16(u"結束碼:\n");
    for (const QString& line : exitCodesOf(c).split(u'\n'))
        text += QStringLiteral("  ") + line + u'\n';
    // Drops the last newline, since Io::print adds its own.
    text.chop(1);
    return text;
}

QString versionText() {
    return QStringLiteral("rpt1106-cli ") + QLatin1String(os::programVersion());
}

int usageError(const Io& io, const char* command, const QString& why) {
    if (!why.isEmpty()) io.error(why);
    // A name that is not in the table gets the whole usage instead of one line.
    if (const Command* c = findCommand(QLatin1String(command))) {
        io.error(usageLine(*c));
        io.error(QString::fromUtf16(u"說明: rpt1106-cli %1 --help").arg(QLatin1String(command)));
    } else {
        io.error(usage());
    }
    return kExitUsage;
}

QString manualCommands() {
    QString out;
    for (const Command& c : commands()) {
        // Each command is a tagged paragraph, with its details and exit codes in indented blocks
        // below. The text ends in a newline, so it is written to the output as it is.
        out += QStringLiteral(".TP\n.B \"%1 %2\"\n")
                   .arg(QLatin1String(c.name), roffLine(QLatin1String(c.arguments)));
        out += roffLine(QString::fromUtf16(c.summary)) + u'\n';
        if (c.details)
            out += QStringLiteral(".RS\n") + roffBlock(QString::fromUtf16(c.details)) +
                   QStringLiteral(".RE\n");
        out += QStringLiteral(".RS\n") + roffLine(QString::fromUtf16(u"結束碼:")) + u'\n' +
               roffBlock(exitCodesOf(c)) + QStringLiteral(".RE\n");
    }
    return out;
}

}  // namespace rpt::cli
