/*
 * Turns an application file into a PDF by reading it, checking it for gaps and rendering it, and
 * returns at the first step that fails. Notes from reading are printed as warnings even when the
 * read then fails.
 */
#include "app/cli/CliPdf.h"

#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "reports/CompositePrintout.h"

#include <QGuiApplication>

namespace rpt::cli {

int runPdf(const QStringList& arguments, const Io& io) {
    // Laying out the pages needs the fonts, which only a GUI application object provides.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.error(QString::fromUtf16(u"無法產生 PDF: 字型無法載入"));
        return kExitError;
    }
    ApplicationRecord record;
    record.ChooseNewClass();
    const FileResult read = ReadApplicationFile(record, arguments[0]);
    for (const QString& note : read.notes) io.error(QString::fromUtf16(u"警告: ") + note);
    if (!read.ok()) {
        io.error(read.message);
        return kExitError;
    }
    // Checked before renderPdf, so an incomplete record never reaches the output path.
    if (const std::optional<Gap> gap = CheckComplete(record)) {
        io.print(gap->message);
        return kExitGap;
    }
    QString error;
    if (!renderPdf(record, arguments[1], &error)) {
        io.error(error);
        return kExitError;
    }
    return kExitOk;
}

}  // namespace rpt::cli
