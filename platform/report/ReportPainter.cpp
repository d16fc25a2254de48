/*
 * Draws the millimetre-based pages of a Document on a paged device and writes them out as a PDF.
 * paintDocument runs one painter over the whole document, derives the scale from the device's
 * resolution and hands each page to paintPage, so a device must have its layout and resolution set
 * before it is passed in. writePdf does that setup itself and keeps the result only if both the
 * painting and the commit succeed.
 */
#include "platform/report/ReportPainter.h"

#include "platform/os/SafeFile.h"
#include "platform/report/TextMetrics.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace report {
namespace {

QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// The margins are zero because the forms' own margins are already part of the page coordinates.
QPageLayout a4Layout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// A line in more than one face: piece after piece on the baseline of the label's own font, so
// that the line sits where a line in that font alone would.
void drawPieces(QPainter& painter, const QRectF& box, const TextRun& run,
                const QList<FacePiece>& pieces) {
    // Every piece is measured before any is drawn, since centring and right alignment need the
    // total. With a box 400 dots wide and pieces of 120 and 60, a centred line starts 110 dots in,
    // and the second piece 120 dots after the first.
    QPaintDevice* device = painter.device();
    double width = 0;
    QList<double> advances;
    for (const FacePiece& p : pieces) {
        advances.append(QFontMetricsF(pieceFont(run.font, p.latin), device)
                            .horizontalAdvance(run.text.mid(p.start, p.length)));
        width += advances.last();
    }
    double x = box.left();
    if (run.align & Qt::AlignHCenter) x += (box.width() - width) / 2;
    if (run.align & Qt::AlignRight) x = box.right() - width;
    const double baseline = box.top() + QFontMetricsF(toQFont(run.font), device).ascent();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        painter.setFont(pieceFont(run.font, pieces[i].latin));
        painter.drawText(QPointF(x, baseline), run.text.mid(pieces[i].start, pieces[i].length));
        x += advances[i];
    }
}

}  // namespace

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
    painter.save();
    QPen pen(Qt::black);
    // The width follows the scale: at 600 dpi a millimetre is about 23.6 dots, so the 0.2 mm rule
    // is about 4.7 dots wide.
    pen.setWidthF(kThinLineMm * dotsPerMm);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Pictures go first so that lines, frames and text lie on top of them.
    for (const PageImage& im : page.images) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(scaled(im.box, dotsPerMm), im.image);
        painter.restore();
    }
    for (const QLineF& l : page.lines)
        painter.drawLine(QLineF(l.p1() * dotsPerMm, l.p2() * dotsPerMm));
    for (const QRectF& r : page.frames) painter.drawRect(scaled(r, dotsPerMm));
    for (const TextRun& run : page.texts) {
        if (run.text.isEmpty()) continue;
        const QRectF box = scaled(run.box, dotsPerMm);
        const QList<FacePiece> pieces = facePieces(run.text, run.font);
        // A line wholly in the label's own face is aligned by Qt, unclipped if it outgrows its
        // box. A line with a Latin piece, even a single one, needs drawPieces to keep the baseline
        // of the label's font.
        if (pieces.size() == 1 && !pieces.first().latin) {
            painter.setFont(toQFont(run.font));
            painter.drawText(box, int(run.align) | Qt::TextDontClip | Qt::TextSingleLine, run.text);
            continue;
        }
        drawPieces(painter, box, run, pieces);
    }
    painter.restore();
}

bool paintDocument(const Document& doc, QPagedPaintDevice* device) {
    QPainter painter;
    if (!painter.begin(device)) return false;
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    for (qsizetype i = 0; i < doc.pages.size(); ++i) {
        // The device starts on its first page, so a new one is asked for only between pages: twice
        // for three pages.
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
    // With both at 0 no range is set, which leaves all pages selected.
    if (settings.firstPage > 0 || settings.lastPage > 0)
        printer.setFromTo(settings.firstPage, settings.lastPage);
}

bool writePdf(const Document& doc, const QString& path, QString* error, const QString& title,
              QString* cause) {
    safefile::DurableFile file(path);
    // Shared by every failing step: it fills only the outputs the caller passed, and takes the
    // cause before cancelling the file.
    auto fail = [&] {
        if (error) *error = QStringLiteral("Unable to write to %1").arg(path);
        if (cause) *cause = file.cause();
        file.cancel();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail();
    {
        QPdfWriter writer(&file);
        // Must precede painting, because paintDocument takes its scale from this resolution.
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
