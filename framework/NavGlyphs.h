// The navigator's bitmap resources "BN_Help" … "BN_Close": two 16-pixel glyphs side by side
// (normal, disabled), 32×16, the help glyph 32×18. They are drawn in code the first time they
// are asked for and kept; names match without regard to case.
#pragma once

#include <QImage>
#include <QString>

// The bitmap of that name, or a null image when there is none.
QImage LoadNavGlyphResource(const QString& name);
