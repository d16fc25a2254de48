/*
 * Holds a control's font and colours and carries them over to its widget. A TFont setter that
 * changes something ends in touch(), whose signal makes the owning TControlLook set the widget's
 * font and text colour again. The background takes one of two ways: in Painted mode it is put into
 * a palette copy while painting, otherwise it is set in the widget's palette, with recently made
 * palettes kept for reuse.
 */
#include "platform/vcl/VclFont.h"

#include "platform/os/VclErrors.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vcl {
namespace {
FaceResolver faceResolver = nullptr;
}

void setFaceResolver(FaceResolver resolver) {
    // Only fonts made after this call ask the new resolver; a QFont already handed out keeps its
    // families.
    faceResolver = resolver;
}

QFont screenFont(const QString& family) {
    QFont f(family);
    if (faceResolver) {
        const QString face = faceResolver(family);
        // The resolved face comes first and the requested family stays behind it as a fallback.
        if (!face.isEmpty()) f.setFamilies({face, family});
    }
    // Han and Latin need no shaping and the faces have no features that change them (the
    // same pixels either way): the glyphs come from the face's map directly, which spares
    // HarfBuzz at every text an edit shows (about a tenth of a register step).
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferDefault | QFont::PreferNoShaping));
    return f;
}

}  // namespace vcl

TFont::TFont(QObject* parent) : QObject(parent) {}

void TFont::touch() {
    emit changed();
}

void TFont::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    touch();
}

int TFont::Size() const {
    // Size is derived from the pixels, so rounding can show. At 96 pixels per inch 10 points are
    // stored as 13 pixels, which read back as 9.75, rounded to 10.
    return int(std::lround(m_pixels * 72.0 / PixelsPerInch));
}

void TFont::setSize(int points) {
    setHeight(-int(std::lround(points * double(PixelsPerInch) / 72.0)));
}

void TFont::setHeight(int height) {
    // The sign is dropped, so -13 and 13 mean the same; 0 is ignored and keeps the present size.
    const int pixels = std::abs(height);
    if (pixels == m_pixels || pixels == 0) return;
    m_pixels = pixels;
    touch();
}

void TFont::setStyle(int style) {
    if (style == m_style) return;
    m_style = style;
    touch();
}

void TFont::setColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    touch();
}

void TFont::setCharset(int charset) {
    if (charset == m_charset) return;
    m_charset = charset;
    touch();
}

bool TFont::sameAs(const TFont& o) const {
    return m_name == o.m_name && m_pixels == o.m_pixels && m_style == o.m_style &&
           m_color == o.m_color && m_charset == o.m_charset;
}

void TFont::Assign(const QObject* source) {
    const auto* f = qobject_cast<const TFont*>(source);
    // A null source also ends here, since the cast of null gives null.
    if (!f)
        throw EConvertError::assign(source ? source->metaObject()->className() : nullptr, "TFont");
    if (f == this) return;
    // Compared before the fields are overwritten, so that a copy sends one signal for all of them
    // together, or none when nothing differs.
    const bool same = sameAs(*f);
    m_name = f->m_name;
    m_pixels = f->m_pixels;
    m_style = f->m_style;
    m_color = f->m_color;
    m_charset = f->m_charset;
    if (!same) touch();
}

QFont TFont::toQFont() const {
    QFont f = vcl::screenFont(m_name);
    // The size is set in pixels, so it does not depend on the screen's resolution. Colour and
    // charset have no place in the QFont; applyFont() takes the colour from the TFont itself.
    f.setPixelSize(m_pixels);
    f.setBold(m_style & fsBold);
    f.setItalic(m_style & fsItalic);
    f.setUnderline(m_style & fsUnderline);
    f.setStrikeOut(m_style & fsStrikeOut);
    return f;
}

TControlLook::TControlLook(QWidget* widget, QPalette::ColorRole background,
                           QPalette::ColorRole text, TColor initialColor, Shows shows)
    : m_widget(widget),
      m_background(background),
      m_text(text),
      m_color(initialColor),
      m_font(new TFont(widget)),
      m_shows(shows) {
    // The font is a child of the widget and is deleted with it. The lambda keeps this pointer, so
    // the look must stay at its address as long as the font can send changes.
    QObject::connect(m_font, &TFont::changed, widget, [this] { applyFont(); });
}

void TControlLook::setColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    applyColor();
}

QColor TControlLook::shown(const QPalette& palette) const {
    // Until a Color is set, a painted control shows the background of its palette.
    if (m_shows == Painted && !m_colorSet) return palette.color(m_background);
    const QColor c = vcl::toQColor(m_color, palette);
    return c.isValid() ? c : palette.color(m_background);
}

void TControlLook::paintInto(QPalette& palette) const {
    if (m_shows != Painted || !m_colorSet) return;
    const QColor c = vcl::toQColor(m_color, palette);
    if (!c.isValid()) return;
    // The Disabled group is left alone, so a disabled control keeps its usual background.
    palette.setColor(QPalette::Active, m_background, c);
    palette.setColor(QPalette::Inactive, m_background, c);
}

void TControlLook::applyColor() {
    if (m_shows == Painted) {
        m_colorSet = true;
        // paintInto() reads the new colour at the next paint, so the widget's palette need not
        // change.
        m_widget->update();
        return;
    }
    QPalette pal = m_widget->palette();
    // Changed from elsewhere since this control last set it: the palettes are made again.
    if (pal.cacheKey() != m_shownKey) m_made.clear();
    const auto made = std::find_if(m_made.cbegin(), m_made.cend(),
                                   [&](const Made& m) { return m.color == m_color; });
    if (made != m_made.cend()) {
        m_widget->setPalette(made->palette);
    } else {
        const QColor c = vcl::toQColor(m_color, pal);
        // clNone and clDefault give no valid colour; the widget then keeps the palette it has.
        if (!c.isValid()) return;
        pal.setColor(QPalette::Active, m_background, c);
        pal.setColor(QPalette::Inactive, m_background, c);
        m_widget->setPalette(pal);
        // Emptied at four entries, so a control that runs through many colours does not pile up
        // palettes.
        if (m_made.size() >= 4) m_made.clear();
        m_made.append({m_color, pal});
    }
    // A plain widget does not paint its Window colour by itself unless this is on.
    if (m_background == QPalette::Window) m_widget->setAutoFillBackground(true);
    // Read back from the widget, because setPalette() may resolve the given palette into another
    // one with its own key.
    m_shownKey = m_widget->palette().cacheKey();
}

void TControlLook::applyFont() {
    m_widget->setFont(m_font->toQFont());
    QPalette pal = m_widget->palette();
    const QColor c = vcl::toQColor(m_font->Color(), pal);
    if (c.isValid()) {
        pal.setColor(QPalette::Active, m_text, c);
        pal.setColor(QPalette::Inactive, m_text, c);
        // m_shownKey is not updated here. The next applyColor() that sets a palette thus finds a
        // different key and drops the stored ones, which would bring back the old text colour.
        m_widget->setPalette(pal);
    }
}
