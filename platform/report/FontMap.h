// The Windows font names the printed forms and the windows ask for, mapped to the faces
// installed here, in one table: 標楷體 → TW-Kai / AR PL UKai TW, 新細明體 and 細明體 → TW-Sung /
// AR PL UMing TW, Arial → Liberation Sans, Times New Roman → Liberation Serif. The CNS 11643
// faces draw ASCII as their own wide-looking glyphs (TW-Kai's hyphen is a long dash), so a
// printed label draws its printable ASCII in a Latin face that matches the Windows face:
// AR PL UKai TW's half-width letters for 標楷體, Liberation Serif's proportional ones for
// 新細明體.
#pragma once

#include <QString>

namespace report {

// The names the forms use.
inline constexpr char16_t kKai[] = u"標楷體";
inline constexpr char16_t kMing[] = u"新細明體";
inline constexpr char16_t kArial[] = u"Arial";
inline constexpr char16_t kTimes[] = u"Times New Roman";

// Registers the stand-ins as font substitutions once; needs the QGuiApplication. Safe to call
// any number of times; does nothing before the application object exists.
void installFontSubstitutes();

// The windows' text drawn with the faces' own TrueType instructions, as Windows draws them,
// instead of FreeType's light auto-hinter (which first analyses every glyph of the large CNS
// faces, the most of a window's first paint). The printed forms set their own hinting (none).
// Call once after the application object exists, before the first window.
void installScreenHinting();

// The installed family a form's font name resolves to (for messages and tests).
QString resolvedFamily(const QString& family);

// The installed face the printable ASCII of a label in this font prints in; empty when the
// family's own glyphs serve (or the Latin face is not installed).
QString asciiFamily(const QString& family);

}  // namespace report
