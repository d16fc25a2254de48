/*
 * Both destructors delete the style link themselves, so it goes before the base-class destructors
 * run.
 */
#include "framework/QelHCtrls.h"

THCoreLabel::THCoreLabel(QWidget* parent)
    : THCustomLabel(parent), m_styleLink(new TStyleLink(this)) {}

THCoreLabel::~THCoreLabel() {
    delete m_styleLink;
}

THCoreMaskEdit::THCoreMaskEdit(QWidget* parent)
    : THCustomMaskEdit(parent), m_styleLink(new TStyleLink(this)) {}

THCoreMaskEdit::~THCoreMaskEdit() {
    delete m_styleLink;
}
