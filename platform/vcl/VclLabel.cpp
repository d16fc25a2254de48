/*
 * Starts the label with the button-face colour, shown through its Window and WindowText palette
 * roles.
 */
#include "platform/vcl/VclLabel.h"

TCustomLabel::TCustomLabel(QWidget* parent)
    : QLabel(parent), m_look(this, QPalette::Window, QPalette::WindowText, vcl::clBtnFace) {}
