#include "platform/report/TextMetrics.h"

#include "platform/report/FontMap.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

namespace report {
namespace {

QPaintDevice* referenceDevice() {
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kReferenceDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &image;
}

double toMm(qreal px) {
    return px * 25.4 / kReferenceDpi;
}
qreal toPx(double mm) {
    return mm * kReferenceDpi / 25.4;
}

}  // namespace

QFont toQFont(const FontDef& desc) {
    installFontSubstitutes();
    QFont f(desc.family);
    f.setPointSizeF(desc.pointSize);
    f.setBold(desc.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double textWidthMm(const QString& text, const FontDef& font) {
    return toMm(QFontMetricsF(toQFont(font), referenceDevice()).horizontalAdvance(text));
}

double lineHeightMm(const FontDef& font) {
    return toMm(QFontMetricsF(toQFont(font), referenceDevice()).height());
}

QStringList wrapText(const QString& paragraph, const FontDef& font, double widthMm) {
    if (paragraph.isEmpty()) return {paragraph};
    QTextLayout layout(paragraph, toQFont(font), referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(toPx(widthMm));
        lines.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // The blanks at a break belong to neither line on paper.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QString& l = lines[i];
        while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
    }
    return lines;
}

QStringList paragraphs(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

}  // namespace report
