// The framework's plain edit: the styled mask edit without a mask, as dialogs place it.
#pragma once

#include "framework/QelHCtrls.h"

class THEdit : public THCoreMaskEdit {
    Q_OBJECT
public:
    explicit THEdit(QWidget* parent = nullptr);
};
