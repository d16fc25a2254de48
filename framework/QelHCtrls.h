// The framework's styled label and mask edit: the THCore level adds the style link (created
// with the control, freed with it, leaving its style set first; writing "StyleLink" copies
// into it), the TH level is what windows place.
#pragma once

#include "framework/QelCtrls.h"
#include "framework/QelStyleSet.h"

class THCoreLabel : public THCustomLabel {
    Q_OBJECT
    Q_PROPERTY(TStyleLink* StyleLink READ StyleLink WRITE setStyleLink)
public:
    explicit THCoreLabel(QWidget* parent = nullptr);
    ~THCoreLabel() override;
    TStyleLink* StyleLink() const { return m_styleLink; }
    void setStyleLink(TStyleLink* link) { m_styleLink->Assign(link); }

private:
    TStyleLink* m_styleLink;
};

class THLabel : public THCoreLabel {
    Q_OBJECT
public:
    using THCoreLabel::THCoreLabel;
};

class THCoreMaskEdit : public THCustomMaskEdit {
    Q_OBJECT
    Q_PROPERTY(TStyleLink* StyleLink READ StyleLink WRITE setStyleLink)
public:
    explicit THCoreMaskEdit(QWidget* parent = nullptr);
    ~THCoreMaskEdit() override;
    TStyleLink* StyleLink() const { return m_styleLink; }
    void setStyleLink(TStyleLink* link) { m_styleLink->Assign(link); }

private:
    TStyleLink* m_styleLink;
};

class THMaskEdit : public THCoreMaskEdit {
    Q_OBJECT
public:
    using THCoreMaskEdit::THCoreMaskEdit;
};
