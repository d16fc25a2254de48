// The GUI library's label on a QLabel: a caption with the control's "Color" and "Font".
#pragma once

#include "platform/vcl/VclFont.h"

#include <QLabel>

class TCustomLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)

public:
    explicit TCustomLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    TColor Color() const { return m_look.color(); }
    void setColor(TColor c) { m_look.setColor(c); }
    TFont* Font() const { return m_look.font(); }
    void setFont(TFont* f) { m_look.setFont(f); }

private:
    TControlLook m_look;
};
