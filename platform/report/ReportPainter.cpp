#include "platform/report/ReportPainter.h"

#include "platform/os/SafeFile.h"
#include "platform/report/TextMetrics.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace report {
namespace {

QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

QPageLayout a4Layout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(kThinLineMm * dotsPerMm);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& l : page.lines)
        painter.drawLine(QLineF(l.p1() * dotsPerMm, l.p2() * dotsPerMm));
    for (const QRectF& r : page.frames) painter.drawRect(scaled(r, dotsPerMm));
    for (const TextRun& run : page.texts) {
        if (run.text.isEmpty()) continue;
        painter.setFont(toQFont(run.font));
        painter.drawText(scaled(run.box, dotsPerMm),
                         int(run.align) | Qt::TextDontClip | Qt::TextSingleLine, run.text);
    }
    painter.restore();
}

bool paintDocument(const Document& doc, QPagedPaintDevice* device) {
    QPainter painter;
    if (!painter.begin(device)) return false;
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    for (qsizetype i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !device->newPage()) return false;
        paintPage(painter, doc.pages[i], dotsPerMm);
    }
    return painter.end();
}

void setUpPrinter(QPrinter& printer, const PrintSettings& settings) {
    printer.setFullPage(true);
    printer.setPageLayout(a4Layout());
    printer.setPageOrientation(settings.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setCopyCount(settings.copies);
    printer.setDuplex(settings.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    if (settings.firstPage > 0 || settings.lastPage > 0)
        printer.setFromTo(settings.firstPage, settings.lastPage);
}

bool writePdf(const Document& doc, const QString& path, QString* error, const QString& title,
              QString* cause) {
    safefile::DurableFile file(path);
    auto fail = [&] {
        if (error) *error = QStringLiteral("Unable to write to %1").arg(path);
        if (cause) *cause = file.cause();
        file.cancel();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(kReferenceDpi));
        writer.setPageLayout(a4Layout());
        writer.setCreator(QStringLiteral("RPT1106"));
        if (!title.isEmpty()) writer.setTitle(title);
        if (!paintDocument(doc, &writer)) return fail();
    }
    // The writer's last bytes reach the device when it goes; the commit then sees every
    // failed write.
    if (!file.commit()) return fail();
    return true;
}

}  // namespace report
