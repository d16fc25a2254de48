// The GUI library's panel: a container with an outer and an inner bevel, an optional border,
// a one-line caption drawn inside, and its own "Color" and "Font". Docked children go through
// a TAlignLayout (alignLayout()); the bevels and border narrow the area they share.
#pragma once

#include "platform/vcl/AlignLayout.h"
#include "platform/vcl/VclFont.h"

#include <QFrame>
#include <QString>

enum TBevelCut : quint8 { bvNone, bvLowered, bvRaised };
enum TAlignment : quint8 { taLeftJustify, taRightJustify, taCenter };
enum TBorderStyle : quint8 { bsNone, bsSingle };

class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)

public:
    // A new panel: caption empty, centred, raised outer bevel, no inner bevel, bevel width 1,
    // no border, clBtnFace.
    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment a);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut b);
    int BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int w);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int w);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle s);

    TColor Color() const { return m_look.color(); }
    void setColor(TColor c) { m_look.setColor(c); }
    TFont* Font() const { return m_look.font(); }
    void setFont(const TFont* f) { m_look.setFont(f); }

    // The layout that docks the panel's children (created on first use).
    TAlignLayout* alignLayout();

    // How often the panel was painted (lets tests see that a repaint did or did not happen).
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    TControlLook m_look;
    QString m_caption;
    TAlignment m_alignment = taCenter;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TBorderStyle m_borderStyle = bsNone;
    int m_paints = 0;
};
