// The GUI library's splitter: a thin docked bar the user drags to resize the control docked
// before it on the same edge.
#pragma once

#include <QPointer>
#include <QWidget>

class TSplitter : public QWidget {
    Q_OBJECT
public:
    // Resizes target (docked left of the bar) when dragged; width 3 by default.
    explicit TSplitter(QWidget* target, QWidget* parent = nullptr);
    QWidget* target() const { return m_target; }
    int minSize() const { return m_minSize; }
    void setMinSize(int s) { m_minSize = s; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_target;
    int m_minSize = 30;
    int m_pressX = -1;
    int m_startWidth = 0;
};
