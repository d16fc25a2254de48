/*
 * Measures and breaks text with Qt's font classes against a tiny off-screen image of fixed
 * resolution, and converts between its pixels and millimetres at the edges. A text is first cut
 * into pieces by typeface; widths are added up piece by piece, and line breaking passes the same
 * pieces to the text layout as font ranges. Both therefore choose fonts by one rule, and a change
 * to the piece rule moves widths and line breaks together.
 */
#include "platform/report/TextMetrics.h"

#include "platform/report/FontMap.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace report {
namespace {

// Only the resolution of this image matters; nothing is drawn on it. It is built on the first call
// and shared after that, with 1200 / 0.0254 rounded to 47244 dots per metre.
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

// 1200 px are one inch, so 600 px give 12.7 mm.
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
    // Without hinting, glyph widths are not fitted to a pixel grid and scale evenly with the size.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont pieceFont(const FontDef& desc, bool latin) {
    QFont f = toQFont(desc);
    if (latin) {
        const QString face = asciiFamily(desc.family);
        // With no Latin face known for the family, the label's own font stays, so asking for latin
        // is harmless.
        if (!face.isEmpty()) f.setFamily(face);
    }
    return f;
}

QList<FacePiece> facePieces(const QString& text, const FontDef& font) {
    auto ascii = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; };
    // An empty text also ends here, as one piece of length 0.
    if (asciiFamily(font.family).isEmpty() || std::none_of(text.begin(), text.end(), ascii))
        return {FacePiece{0, text.size(), false}};
    QList<FacePiece> pieces;
    auto add = [&](qsizetype from, qsizetype to, bool latin) {
        if (to <= from) return;
        if (!pieces.isEmpty() && pieces.last().latin == latin)
            pieces.last().length = to - pieces.last().start;
        else
            pieces.append({from, to - from, latin});
    };
    qsizetype i = 0;
    while (i < text.size()) {
        // A blank is not ASCII by the test above. "A 1中 B" gives 0-2 Latin, 3-4 in the label's
        // font (the character and the blank after it) and 5 Latin.
        if (!ascii(text[i])) {
            qsizetype j = i + 1;
            while (j < text.size() && !ascii(text[j])) ++j;
            add(i, j, false);
            i = j;
            continue;
        }
        // An ASCII run, with the blanks inside it (not those before or after it).
        qsizetype end = i + 1;
        // The end moves only on an ASCII character, so blanks at the end of a run are left for the
        // next piece.
        for (qsizetype j = i + 1; j < text.size(); ++j) {
            if (ascii(text[j]))
                end = j + 1;
            else if (text[j] != u' ')
                break;
        }
        add(i, end, true);
        i = end;
    }
    return pieces;
}

double textWidthMm(const QString& text, const FontDef& font) {
    double w = 0;
    for (const FacePiece& p : facePieces(text, font))
        w += QFontMetricsF(pieceFont(font, p.latin), referenceDevice())
                 .horizontalAdvance(text.mid(p.start, p.length));
    return toMm(w);
}

double lineHeightMm(const FontDef& font) {
    // Measured in the label's font alone, so lines with and without Latin text keep the same
    // distance.
    return toMm(QFontMetricsF(toQFont(font), referenceDevice()).height());
}

double ascentMm(const FontDef& font, bool latin) {
    return toMm(QFontMetricsF(pieceFont(font, latin), referenceDevice()).ascent());
}

QStringList wrapText(const QString& paragraph, const FontDef& font, double widthMm) {
    // An empty paragraph is still one line, which keeps its height on the page.
    if (paragraph.isEmpty()) return {paragraph};
    QTextLayout layout(paragraph, toQFont(font), referenceDevice());
    QList<QTextLayout::FormatRange> formats;
    for (const FacePiece& p : facePieces(paragraph, font)) {
        if (!p.latin) continue;
        QTextLayout::FormatRange range;
        range.start = int(p.start);
        range.length = int(p.length);
        range.format.setFont(pieceFont(font, true));
        formats.append(range);
    }
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before start and
        // length are read.
        line.setLineWidth(toPx(widthMm));
        lines.append(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // The blanks at a break belong to neither line on paper.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The loop stops before the last line, whose trailing blanks are kept.
        QString& l = lines[i];
        while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
    }
    return lines;
}

QStringList paragraphs(const QString& text) {
    // CR LF stands first so that it counts as one break; with CR first, "a\r\nb" would gain an
    // empty paragraph in the middle. A break at the very end leaves an empty last paragraph.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

}  // namespace report
