/*
 * Turns AutoSkip off and sets a null AddChar at construction.
 */
#include "framework/THEdit.h"

THEdit::THEdit(QWidget* parent) : THCoreMaskEdit(parent) {
    setAutoSkip(false);
    setAddChar(QChar());
}
