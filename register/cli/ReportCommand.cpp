// rpt1106-cli report: the supervisor's figures of the register for a span of received dates,
// as text columns, JSON or CSV, for a monthly report a scheduler runs.
#include "app/cli/CommandHelp.h"
#include "platform/text/ControlText.h"
#include "register/RegisterSummary.h"
#include "register/cli/CommandArgs.h"
#include "register/cli/FailureExit.h"
#include "register/cli/RegisterCommands.h"

#include <QJsonDocument>

namespace rpt::reg::cli {

using rpt::cli::Io;
using rpt::cli::kExitError;
using rpt::cli::kExitOk;

namespace {

// A clerk's name is the server's or the file's text: its control characters are shown as
// escapes, as find shows registered fields, so that none reaches the terminal.
void printTable(const SummaryTable& table, const Io& io) {
    // Works on a copy, escaped before anything is measured: an escape can be longer than the
    // character it replaces, so widths taken from the raw cells would leave the columns out of
    // line.
    SummaryTable t = table;
    for (QStringList& row : t.rows)
        for (QString& cell : row) cell = controltext::escapeControls(cell);
    QList<int> widths;
    // Each column starts at its head's width, but never under 8, and the widest cell can then only
    // widen it: a head of 4 over cells of 6 and 11 gives 8, then 11.
    for (const QString& h : t.heads) widths << std::max(8, displayWidth(h));
    for (const QStringList& row : t.rows)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    // Each cell is followed by two spaces, and trimming takes the padding off the end of the line.
    auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) text += pad(cells[i], widths[i]) + u"  ";
        io.print(text.trimmed());
    };
    io.print(t.title);
    line(t.heads);
    for (const QStringList& row : t.rows) line(row);
}

}  // namespace

// Arguments are checked first, then the span, and only then is the register opened, for reading. A
// single readSummary supplies the figures for whichever format is asked for.
int runReport(const QStringList& arguments, const Io& io) {
    const Parsed p = parse(arguments,
                           {QStringLiteral("--db"), QStringLiteral("--from"),
                            QStringLiteral("--to"), QStringLiteral("--by")},
                           {QStringLiteral("--json"), QStringLiteral("--csv")});
    const bool json = p.flags.contains(QStringLiteral("--json"));
    const bool csv = p.flags.contains(QStringLiteral("--csv"));
    // The position in this list is cast to SummaryBy below, so its order must stay that of the
    // enumeration. The empty first entry stands for no --by, which selects everything.
    static const QStringList byNames = {QString(), QStringLiteral("month"), QStringLiteral("clerk"),
                                        QStringLiteral("status")};
    const qsizetype byIndex = byNames.indexOf(p.values.value(QStringLiteral("--by")));
    if (!p.ok || !p.positional.isEmpty() || (json && csv))
        return rpt::cli::usageError(io, "report", p.why);
    // A missing --by and an empty one both look up as index 0; contains() tells them apart, so
    // only the missing one passes. An unknown word gives -1.
    if (byIndex < 0 || (p.values.contains(QStringLiteral("--by")) && byIndex == 0))
        return rpt::cli::usageError(
            io, "report",
            QString::fromUtf16(u"--by 必須是 month、clerk 或 status: %1")
                .arg(p.values.value(QStringLiteral("--by"))));
    const auto by = SummaryBy(byIndex);
    const SummarySpan span{p.values.value(QStringLiteral("--from")),
                           p.values.value(QStringLiteral("--to"))};
    if (const Result<> r = validSpan(span); !r) return fail(io, "report", r.failure());
    const std::optional<Location> loc = locationOf(p, io);
    if (!loc) return kExitError;
    Connection c;
    if (!openRegister(c, *loc, Purpose::Read, io)) return kExitError;
    const Result<Summary> read = readSummary(c, span);
    if (!read) return fail(io, "report", read.failure());
    const Summary& s = *read;
    if (json) {
        io.out->write(QJsonDocument(toJson(s, by)).toJson(QJsonDocument::Indented));
        return kExitOk;
    }
    QList<SummaryTable> tables;
    // Month brings two tables, the others one each: without --by there are four, with --by clerk
    // just one.
    if (by == SummaryBy::All || by == SummaryBy::Month) tables << monthTable(s) << daysTable(s);
    if (by == SummaryBy::All || by == SummaryBy::Clerk) tables << clerkTable(s);
    if (by == SummaryBy::All || by == SummaryBy::Status) tables << statusTable(s);
    if (csv) {
        io.out->write(toCsv(tables));
        return kExitOk;
    }
    // The caption and the closing note belong to the text form; CSV has returned by now with the
    // tables alone.
    io.print(QStringLiteral("收件日期 ") + spanCaption(span));
    for (const SummaryTable& t : tables) {
        io.print(QString());
        printTable(t, io);
    }
    if (by == SummaryBy::All || by == SummaryBy::Month) io.print(beforeHistoryText(s));
    return kExitOk;
}

}  // namespace rpt::reg::cli
