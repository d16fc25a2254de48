// The GUI library's font object and the colour-and-font look of a platform control.
// A TFont is a QObject so that it can be a published object property ("Font") that components
// find by name; a control owns its font object for its whole life and only copies attributes
// into it.
#pragma once

#include "platform/vcl/VclColors.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

class QWidget;

namespace vcl {

// The installed face that stands in for a Windows face name, or empty; set by the layer that
// knows the fonts of this machine (the font map), none until then.
using FaceResolver = QString (*)(const QString& family);
void setFaceResolver(FaceResolver resolver);

// A font for the screen by its Windows face name: the installed stand-in is asked for first and
// the name after it, so that the font database finds the face at once instead of searching
// the system's fallbacks for a name it does not have (several milliseconds of a window's start).
// Text in it is not shaped (QFont::PreferNoShaping: scripts that need shaping still are).
QFont screenFont(const QString& family);

}  // namespace vcl

// Font style flags, one bit each.
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Character sets a font may name (kept and copied, not used for drawing).
enum : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, CHINESEBIG5_CHARSET = 136 };

class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Charset READ Charset WRITE setCharset)

public:
    // Screen resolution the point sizes are measured against, as on the original screens.
    static constexpr int PixelsPerInch = 96;

    explicit TFont(QObject* parent = nullptr);

    QString Name() const { return m_name; }
    void setName(const QString& name);
    // Size in points; Height is the negative character height in pixels (Size 12 = Height -16).
    int Size() const;
    void setSize(int points);
    int Height() const { return -m_pixels; }
    void setHeight(int height);
    int Style() const { return m_style; }
    void setStyle(int style);
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    int Charset() const { return m_charset; }
    void setCharset(int charset);

    // Takes over every attribute of another font. Anything else (or none) raises EConvertError.
    void Assign(const QObject* source);
    bool sameAs(const TFont& other) const;

    QFont toQFont() const;

signals:
    void changed();

private:
    void touch();

    QString m_name = QStringLiteral("System");
    int m_pixels = 16;
    int m_style = 0;
    TColor m_color = vcl::clWindowText;
    int m_charset = DEFAULT_CHARSET;
};

// The "Color" and "Font" of one widget: keeps the values and shows them through the widget's
// palette and font. The background role is the one the colour paints (Base for edits, Window
// for labels and panels); the text role takes the font's colour.
// A widget that paints its background from a style option (an edit) may take the colour at
// paint time instead (Painted): a change of colour is then a repaint, not a new palette for
// the widget (Qt resolves a set palette against the parent's at each change, about 1.6 µs, and
// a query's start and end change every field's colour twice). The widget's palette keeps the
// rest (text, selection, the disabled look); shown() tells the colour painted.
class TControlLook {
public:
    enum Shows { ThroughPalette, Painted };
    TControlLook(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text,
                 TColor initialColor, Shows shows = ThroughPalette);
    TControlLook(const TControlLook&) = delete;
    TControlLook& operator=(const TControlLook&) = delete;

    TColor color() const { return m_color; }
    void setColor(TColor color);
    TFont* font() const { return m_font; }
    // Copies the attributes of the given font into the control's own font object.
    void setFont(const QObject* font) { m_font->Assign(font); }
    // The background the widget shows against the given palette (its own, at paint):
    // the colour set, system colours taken from that palette.
    QColor shown(const QPalette& palette) const;
    // Painted: puts the colour set into a style option's palette (active and inactive, as a
    // palette of the widget's own would have it); nothing before the first colour is set.
    void paintInto(QPalette& palette) const;

private:
    void applyColor();
    void applyFont();

    QWidget* m_widget;
    QPalette::ColorRole m_background;
    QPalette::ColorRole m_text;
    TColor m_color;
    TFont* m_font;
    Shows m_shows;
    bool m_colorSet = false;  // Painted: a colour was set (before it the palette's own shows)
    // The palettes made for the colours this control goes back and forth between (a field's
    // look and its look in query entry), kept while nothing else changes the widget's
    // palette: a change back to one of those colours sets it as it is, not built again.
    struct Made {
        TColor color;
        QPalette palette;
    };
    QList<Made> m_made;
    qint64 m_shownKey = 0;  // the widget's palette as this control last set it
};
