/*
 * Produces the PDF of an application file: readRecord fills the record, an incomplete one is
 * turned away, undecodable values are reported, and renderPdf writes the output. A failing step
 * ends the command with its exit code, whereas warnings go to err and leave the code at 0 if the
 * PDF is written.
 */
#include "app/cli_pdf/CliPdf.h"

#include "app/cli/CliCommands.h"

#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "app/core/RecordTables.h"
#include "platform/text/Cp950.h"
#include "reports/CompositePrintout.h"

#include <QGuiApplication>

namespace rpt::cli {
namespace {

// Bytes that are not Big5 print as U+FFFD; say where, as dump does.
void warnUndecodable(const ApplicationRecord& record, const Io& io) {
    auto warn = [&](const QString& name) {
        io.error(
            warning(QString::fromUtf16(u"%1 含有不是 Big5 的位元組，以 U+FFFD 列印").arg(name)));
    };
    for (const FieldDef& f : fieldDefs())
        if (!cp950::isValid(record.value(f.field))) warn(QLatin1String(f.name));
    for (const ListDef& l : listDefs()) {
        const EntryList& entries = record.entries(l.id);
        // k is bounded by the entry and by the defined fields, since a value beyond them has no
        // name to report. Entries count from 1, as in the dump's warnings.
        for (qsizetype i = 0; i < entries.size(); ++i)
            for (qsizetype k = 0; k < entries[i].size() && k < qsizetype(l.fields.size()); ++k)
                if (!cp950::isValid(entries[i][k]))
                    warn(QStringLiteral("%1[%2].%3")
                             .arg(QLatin1String(l.name))
                             .arg(i + 1)
                             .arg(QLatin1String(l.fields[k].name)));
    }
}

}  // namespace

int runPdf(const QStringList& arguments, const Io& io) {
    // Laying out the pages needs the fonts, which only a GUI application object provides.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.error(QString::fromUtf16(u"無法產生 PDF: 字型無法載入"));
        return kExitError;
    }
    ApplicationRecord record;
    // readRecord has already printed its messages, so only the code is passed on.
    if (const int code = readRecord(record, arguments[0], io); code != kExitOk) return code;
    if (const std::optional<Gap> gap = CheckComplete(record)) {
        io.print(gap->message);
        return kExitGap;
    }
    // Placed after the gap check, so these warnings appear only for a record that goes on to be
    // rendered.
    warnUndecodable(record, io);
    QString error;
    QString cause;
    if (!renderPdf(record, arguments[1], &error, &cause)) {
        io.error(error);
        if (!cause.isEmpty()) io.error(cause);
        return kExitError;
    }
    return kExitOk;
}

}  // namespace rpt::cli
