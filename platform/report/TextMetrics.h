// Text measurement in millimetres, on a fixed 1200 dpi reference device, so that the layout of
// a report does not depend on the screen and matches what the PDF writer draws.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QFont>
#include <QStringList>

namespace report {

inline constexpr double kReferenceDpi = 1200.0;

QFont toQFont(const FontDef& desc);

// A piece of a text printed in one face: the label's font, or for printable ASCII the Latin
// face of that font (FontMap). Blanks between two ASCII characters go with them.
struct FacePiece {
    qsizetype start = 0;
    qsizetype length = 0;
    bool latin = false;
};
// The pieces of a text, in order; one piece in the label's font when no Latin face applies.
QList<FacePiece> facePieces(const QString& text, const FontDef& font);
// The font a piece prints in.
QFont pieceFont(const FontDef& desc, bool latin);

double textWidthMm(const QString& text, const FontDef& font);
// Height of one line (ascent plus descent), the distance between the lines of a label.
double lineHeightMm(const FontDef& font);
// Height above the baseline of the label's font, or of its Latin face.
double ascentMm(const FontDef& font, bool latin = false);
// Breaks one paragraph into lines no wider than widthMm, at word boundaries where it can and
// between any two characters where it must (Chinese text has no spaces).
QStringList wrapText(const QString& paragraph, const FontDef& font, double widthMm);
// Splits a label text into its paragraphs at CR LF, LF or CR.
QStringList paragraphs(const QString& text);

}  // namespace report
