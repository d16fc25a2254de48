/*
 * Draws a bevelled panel and keeps its contents margins equal to the frame it draws. Setters that
 * change the frame go through updateMargins(), which sets the margins and asks for a repaint,
 * while caption and alignment only repaint. paintEvent() works inward on one shrinking rectangle:
 * border line, outer bevel, border width, inner bevel, caption. A change to that sequence must be
 * made in updateMargins() too, or docked children would overlap the frame.
 */
#include "platform/vcl/VclPanel.h"

#include <QPainter>

namespace {

// One bevel: lowered is shadow at the top and left, highlight at the bottom and right.
void drawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    const QColor shadow = vcl::toQColor(vcl::clBtnShadow);
    const QColor light = vcl::toQColor(vcl::clBtnHighlight);
    const QColor topLeft = cut == bvLowered ? shadow : light;
    const QColor bottomRight = cut == bvLowered ? light : shadow;
    // Stops once a side is down to one pixel, so a bevel wider than the panel cannot turn the
    // rectangle inside out.
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        // The caller's rectangle shrinks by each ring drawn, so what is painted next starts inside
        // this bevel.
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

TPanel::TPanel(QWidget* parent)
    : QWidget(parent), m_look(this, QPalette::Window, QPalette::WindowText, vcl::clBtnFace) {
    setAutoFillBackground(true);
    updateMargins();
}

void TPanel::setCaption(const QString& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    update();
}

void TPanel::setAlignment(TAlignment a) {
    m_alignment = a;
    update();
}

void TPanel::setBevelOuter(TBevelCut b) {
    m_bevelOuter = b;
    updateMargins();
}

void TPanel::setBevelInner(TBevelCut b) {
    m_bevelInner = b;
    updateMargins();
}

void TPanel::setBevelWidth(int w) {
    m_bevelWidth = qMax(1, w);
    updateMargins();
}

void TPanel::setBorderWidth(int w) {
    m_borderWidth = qMax(0, w);
    updateMargins();
}

void TPanel::setBorderStyle(TBorderStyle s) {
    m_borderStyle = s;
    updateMargins();
}

TAlignLayout* TPanel::alignLayout() {
    if (auto* l = qobject_cast<TAlignLayout*>(layout())) return l;
    return new TAlignLayout(this);
}

void TPanel::updateMargins() {
    // With a single border, both bevels, bevel width 2 and border width 3 this gives 1 + 2 + 3 + 2
    // = 8 pixels a side.
    const int m = (m_borderStyle == bsSingle ? 1 : 0) +
                  (m_bevelOuter != bvNone ? m_bevelWidth : 0) + m_borderWidth +
                  (m_bevelInner != bvNone ? m_bevelWidth : 0);
    setContentsMargins(m, m, m, m);
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    ++m_paints;
    QPainter p(this);
    QRect r = rect();
    if (m_borderStyle == bsSingle) {
        p.setPen(vcl::toQColor(vcl::clWindowFrame));
        // A one-pixel pen draws a rectangle's right and bottom edges just outside its size, hence
        // one less each way.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    drawBevel(p, r, m_bevelOuter, m_bevelWidth);
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    drawBevel(p, r, m_bevelInner, m_bevelWidth);
    if (m_caption.isEmpty()) return;
    const Qt::Alignment h = m_alignment == taLeftJustify    ? Qt::AlignLeft
                            : m_alignment == taRightJustify ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r.adjusted(1, 0, -1, 0), int(h | Qt::AlignVCenter | Qt::TextSingleLine), m_caption);
}
