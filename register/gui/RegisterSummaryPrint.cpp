// The summary page on paper and in files: one A4 page (title, span, who prints and when, each
// chart with its table beside it), the tables as CSV and the charts as PNG.
#include "framework/MessageBoxes.h"
#include "platform/os/SafeFile.h"
#include "platform/report/FontMap.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TextMetrics.h"
#include "platform/text/IniFile.h"
#include "register/gui/RegisterSummaryPage.h"

#include <QBuffer>
#include <QDate>
#include <QDir>

namespace rpt::reg {
namespace {

report::FontDef ming(double points, bool bold = false) {
    return report::FontDef{QString::fromUtf16(report::kMing), points, bold};
}

void text(report::Page& page, QRectF box, const QString& t, const report::FontDef& font,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    page.texts.append(report::TextRun{box, t, font, align, QString()});
}

// A table in the box: a head row and the rows, the first column left, the others right; the
// rows share the box's height (at most 5 mm each), the font shrinks with them.
void table(report::Page& page, const QRectF& box, const SummaryTable& t) {
    // The head counts as a line, so the row height is the box height over rows plus one. The page
    // gives a 71 mm box: up to 13 rows keep the full 5 mm, while 19 rows make 20 lines of 3.55 mm
    // and a 6 point font.
    const qsizetype lines = t.rows.size() + 1;
    const double rowH = std::min(5.0, box.height() / double(lines));
    const double points = std::clamp(rowH * 1.7, 5.0, 8.5);
    // Five or more columns give the first one 20 %, fewer give it 30 %. In the page's 64 mm box,
    // five columns come out at 12.8 mm each; four give 19.2 mm and three of about 14.9 mm.
    const double firstW = box.width() * (t.heads.size() > 4 ? 0.2 : 0.3);
    // The lower limit of 1 keeps a table with a single head from dividing by zero.
    const double otherW =
        (box.width() - firstW) / double(std::max<qsizetype>(1, t.heads.size() - 1));
    auto row = [&](const QStringList& cells, double y, bool bold) {
        double x = box.left();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const double w = c == 0 ? firstW : otherW;
            // A text wider than its column is set smaller until it fits.
            report::FontDef font = ming(points, bold);
            const double wide = report::textWidthMm(cells[c], font);
            // The 1.6 mm is the 0.8 mm margin on both sides. Width grows with point size, so the
            // size is scaled by room over measured width: a 14 mm text at 8.5 points in a 12.8 mm
            // column has 11.2 mm and becomes 6.8 points. Each cell is scaled alone, never below 5
            // points.
            if (wide > w - 1.6) font.pointSize = std::max(5.0, points * (w - 1.6) / wide);
            text(page, QRectF(x + 0.8, y, w - 1.6, rowH), cells[c], font,
                 (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            x += w;
        }
    };
    row(t.heads, box.top(), true);
    page.lines.append(QLineF(box.left(), box.top() + rowH, box.right(), box.top() + rowH));
    // Row 0 of the grid is the head, hence r + 1.
    for (qsizetype r = 0; r < t.rows.size(); ++r)
        row(t.rows[r], box.top() + rowH * double(r + 1), false);
    // The frame follows the lines drawn, so a short table is not framed down to the bottom of its
    // box.
    page.frames.append(QRectF(box.topLeft(), QSizeF(box.width(), rowH * double(lines))));
}

// Today by the local clock in the ROC calendar, whose year is the Gregorian one less 1911,
// zero-padded: 5 February 2024 gives 113/02/05.
QString rocToday() {
    const QDate d = QDate::currentDate();
    return QStringLiteral("%1/%2/%3")
        .arg(d.year() - 1911, 3, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'));
}

}  // namespace

// Lays the page out in millimetres from summary_ as it stands at the call. The preview and the PDF
// both take their page from here, so a layout change reaches both.
report::Document TSummaryPage::printDocument() const {
    report::Page page;
    page.form = QStringLiteral("RegisterSummary");
    const double left = 12, right = 198, width = right - left;
    text(page, QRectF(left, 10, width, 9), QStringLiteral("商品型式認可 申請案件統計"),
         report::FontDef{QString::fromUtf16(report::kKai), 16, true}, Qt::AlignCenter);
    text(page, QRectF(left, 21, width / 2, 6),
         QStringLiteral("收件日期：") + spanCaption(summary_.span), ming(10));
    text(page, QRectF(left + width / 2, 21, width / 2, 6),
         printedBy + QStringLiteral("　列印日期：") + rocToday(), ming(10),
         Qt::AlignRight | Qt::AlignVCenter);
    page.lines.append(QLineF(left, 28, right, 28));
    // Each chart drawn at 300 dpi with its table beside it.
    const double chartW = 118, chartH = 80, gap = 4;
    const QList<SummaryTable> all = figureTables();
    // Each block takes 83 mm, so the charts start at 31, 114 and 197 and the closing text at 280,
    // ending at 286 of A4's 297 mm. A taller chart or a fourth block would run off the sheet.
    double y = 31;
    for (int i = 0; i < 3; ++i) {
        // Millimetres to inches to dots: 118 by 80 mm becomes 1393 by 944 pixels, fractions
        // dropped.
        const QSize pixels(int(chartW / 25.4 * 300), int(chartH / 25.4 * 300));
        page.images.append({QRectF(left, y, chartW, chartH), chartImage(i, pixels)});
        // The box starts 7 mm below the chart's top to leave room for the title and ends 2 mm
        // above its bottom. The index i must mean the same figure in chartImage() and
        // figureTables(), which has to hold at least three tables.
        const QRectF box(left + chartW + gap, y + 7, width - chartW - gap, chartH - 9);
        text(page, QRectF(box.left(), y + 1, box.width(), 5), all[i].title, ming(9, true));
        table(page, box, all[i]);
        y += chartH + 3;
    }
    text(page, QRectF(left, y, width, 6), beforeHistoryText(summary_), ming(9));
    report::Document doc;
    doc.pages.append(page);
    return doc;
}

report::ReportPreview* TSummaryPage::preview() const {
    return preview_;
}

void TSummaryPage::printPreview() {
    // An open preview is only brought forward and keeps the document it was built with. preview_
    // has to read as null once that window is gone, or these calls would use a dead pointer.
    if (preview_) {
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    preview_ = new report::ReportPreview(printDocument(), report::PrintSettings{}, window());
    preview_->setWindowTitle(QStringLiteral("預覽列印"));
    preview_->showError = [](const QString& t) { ErrorMsg(t); };
    preview_->resize(820, 700);
    preview_->show();
}

bool TSummaryPage::writePdf(const QString& path, QString* error) const {
    QString cause;
    if (report::writePdf(printDocument(), path, error, QStringLiteral("申請案件統計"), &cause))
        return true;
    // The cause goes on a line of its own after the message already in error, so error must not be
    // null.
    if (!cause.isEmpty()) *error += u'\n' + cause;
    return false;
}

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    safefile::DurableFile f(path);
    // The order matters: commit() is reached only when the file opened and every byte was
    // accepted, so a short write is never committed.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = IniFile::writeErrorMessage(path);
        if (!f.cause().isEmpty()) *error += u'\n' + f.cause();
        return false;
    }
    return true;
}

}  // namespace

bool TSummaryPage::writeCsv(const QString& path, QString* error) const {
    return writeFile(path, toCsv(figureTables()), error);
}

// Returns the paths written, in chart order, and stops at the first failure; files already written
// stay. A list shorter than three is how the caller learns of a failure, with the reason in error.
QStringList TSummaryPage::writePngs(const QString& base, QString* error) const {
    // The order must match chartImage()'s indices, or a chart is saved under another's name.
    static const char16_t* const names[] = {u"月", u"承辦人", u"天數"};
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        // The PNG is encoded in memory first, so that it goes to disk through writeFile() with the
        // same commit and error text as the CSV.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        chartImage(i, QSize(1600, 900)).save(&buffer, "PNG");
        const QString path = base + u'-' + QString::fromUtf16(names[i]) + QStringLiteral(".png");
        if (!writeFile(path, bytes, error)) return written;
        written << path;
    }
    return written;
}

void TSummaryPage::savePdf() {
    const QString path = chooseFile(this, QStringLiteral("另存 PDF"),
                                    QDir::home().filePath(QStringLiteral("申請統計.pdf")),
                                    QStringLiteral("PDF (*.pdf)"));
    QString error;
    // An empty path means no file was chosen: nothing is written and no error shown.
    if (!path.isEmpty() && !writePdf(path, &error)) ErrorMsg(error);
}

void TSummaryPage::saveCsv() {
    const QString path = chooseFile(this, QStringLiteral("另存 CSV"),
                                    QDir::home().filePath(QStringLiteral("申請統計.csv")),
                                    QStringLiteral("CSV (*.csv)"));
    QString error;
    if (!path.isEmpty() && !writeCsv(path, &error)) ErrorMsg(error);
}

void TSummaryPage::savePngs() {
    QString path = chooseFile(this, QStringLiteral("另存圖表 (PNG)"),
                              QDir::home().filePath(QStringLiteral("申請統計.png")),
                              QStringLiteral("PNG (*.png)"));
    if (path.isEmpty()) return;
    // The chosen name serves as a base for three files: 申請統計.png is cut to 申請統計 and gives
    // 申請統計-月.png and so on. Without the cut the extension would stand in the middle of each name.
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) path.chop(4);
    QString error;
    if (writePngs(path, &error).size() < 3) ErrorMsg(error);
}

}  // namespace rpt::reg
