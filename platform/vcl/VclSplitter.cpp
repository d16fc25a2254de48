/*
 * Turns a left-button drag into a new width for the target.
 */
#include "platform/vcl/VclSplitter.h"

#include <QMouseEvent>

TSplitter::TSplitter(QWidget* target, QWidget* parent) : QWidget(parent), m_target(target) {
    resize(3, height());
    setCursor(Qt::SplitHCursor);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_target) return;
    m_pressX = int(event->globalPosition().x());
    m_startWidth = m_target->width();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressX < 0 || !m_target) return;
    // Global coordinates hold even if the bar moves during the drag. Pressed at 500 with width
    // 200, a move to 450 gives 150, one to 300 the minimum 30.
    const int dx = int(event->globalPosition().x()) - m_pressX;
    m_target->resize(qMax(m_minSize, m_startWidth + dx), m_target->height());
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
    m_pressX = -1;
}
