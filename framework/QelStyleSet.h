// Style sets: the colour and font a control shows for its role on the screen. A window holds one
// TStyleSet of six styles; every styled control carries a TStyleLink naming its control type and
// its set. Changing a style's colour or font re-applies the set to all its linked controls;
// changing a link's type or set re-applies that one control. Styles reach a control only through
// its published properties "Color" (integer) and "Font" (a TFont object).
#pragma once

#include "platform/vcl/VclColors.h"
#include "platform/vcl/VclFont.h"

#include <QList>
#include <QObject>
#include <QVariant>

enum TControlType : quint8 { ctNone, ctDisplay, ctMustKeyin, ctCode, ctIgnore, ctInQuery };

class TStyleSet;
class TStyleLink;

// One style: a colour and an owned font. A new style has clWindow and "System" 12 pt.
class TStyleCont : public QObject {
    Q_OBJECT
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)
    Q_PROPERTY(int Color READ Color WRITE setColor)

public:
    explicit TStyleCont(TStyleSet* owner);

    TFont* Font() const { return m_font; }
    // Copies the attributes of the font, then re-applies the owning set, also when nothing
    // changed.
    void setFont(const TFont* font);
    TColor Color() const { return m_color; }
    // Stores a different colour and re-applies the owning set; the same colour does nothing.
    void setColor(TColor color);

    // Copies colour and font attributes of another style without re-applying anything
    // (EConvertError for any other class).
    void Assign(const QObject* source);
    // Gives the control this style's colour (if it has an integer "Color") and font (if its
    // "Font" holds a TFont), colour first. Errors of the control reach the caller.
    void ApplyTo(QObject* control) const;

private:
    TStyleSet* m_owner;
    TFont* m_font;
    TColor m_color = vcl::clWindow;
};

class TStyleSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(TStyleCont* Display READ Display WRITE setDisplay)
    Q_PROPERTY(TStyleCont* MustKeyin READ MustKeyin WRITE setMustKeyin)
    Q_PROPERTY(TStyleCont* None READ None WRITE setNone)
    Q_PROPERTY(TStyleCont* InQuery READ InQuery WRITE setInQuery)
    Q_PROPERTY(TStyleCont* Code READ Code WRITE setCode)
    Q_PROPERTY(TStyleCont* Ignore READ Ignore WRITE setIgnore)

public:
    explicit TStyleSet(QObject* owner = nullptr);
    // Links still registered lose their reference to the set; nothing is restyled.
    ~TStyleSet() override;

    // Registers a link once (none is ignored); removing an unregistered link does nothing.
    void AddLink(TStyleLink* link);
    void RemoveLink(TStyleLink* link);
    const QList<TStyleLink*>& Links() const { return m_links; }

    // Applies the styles to all registered links in registration order. The first error
    // raised while styling a control ends the pass silently.
    void ApplyAll();
    // ApplyAll, unless it already ran for this pass number (0: runs every time): one pass
    // restores every control, however many of them ask for it.
    void ApplyAllOnce(quint64 pass);

    // The style used for a control type.
    TStyleCont* StyleOf(TControlType type) const;

    TStyleCont* Display() const { return m_display; }
    TStyleCont* MustKeyin() const { return m_mustKeyin; }
    TStyleCont* None() const { return m_none; }
    TStyleCont* InQuery() const { return m_inQuery; }
    TStyleCont* Code() const { return m_code; }
    TStyleCont* Ignore() const { return m_ignore; }
    // Writing a style copies it into the set's own style (no re-apply).
    void setDisplay(const TStyleCont* s) { m_display->Assign(s); }
    void setMustKeyin(const TStyleCont* s) { m_mustKeyin->Assign(s); }
    void setNone(const TStyleCont* s) { m_none->Assign(s); }
    void setInQuery(const TStyleCont* s) { m_inQuery->Assign(s); }
    void setCode(const TStyleCont* s) { m_code->Assign(s); }
    void setIgnore(const TStyleCont* s) { m_ignore->Assign(s); }

private:
    QList<TStyleLink*> m_links;
    quint64 m_pass = 0;
    TStyleCont* m_display;
    TStyleCont* m_mustKeyin;
    TStyleCont* m_none;
    TStyleCont* m_inQuery;
    TStyleCont* m_code;
    TStyleCont* m_ignore;
};

// A control's link to a style set. The control creates it (as its child) and frees it; a link
// that goes while registered leaves its set first.
class TStyleLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(TStyleSet* StyleSet READ StyleSet WRITE setStyleSet)
    Q_PROPERTY(TControlType ControlType READ ControlType WRITE setControlType)

public:
    explicit TStyleLink(QObject* control);
    ~TStyleLink() override;

    QObject* Control() const { return m_control; }
    TStyleSet* StyleSet() const { return m_styleSet; }
    // Moves the link to another set (or none) and applies the style; the same set does nothing.
    void setStyleSet(TStyleSet* set);
    TControlType ControlType() const { return m_controlType; }
    // Stores a different type and applies the style; the same type does nothing.
    void setControlType(TControlType type);

    // Copies control type and set of another link and applies the style in every case
    // (EConvertError for any other class).
    virtual void Assign(const QObject* source);
    // Gives the control the style of its control type; nothing without a set.
    void ApplyStyle();

private:
    friend class TStyleSet;
    QObject* m_control;
    TStyleSet* m_styleSet = nullptr;
    TControlType m_controlType = ctNone;
};

// The link of a data-aware entry control: also carries a value into the next new record.
class TStyleIO : public TStyleLink {
    Q_OBJECT
    Q_PROPERTY(bool Remain READ Remain WRITE setRemain)

public:
    using TStyleLink::TStyleLink;
    bool Remain() const { return m_remain; }
    void setRemain(bool on) { m_remain = on; }
    QVariant RemainValue() const { return m_remainValue; }
    void setRemainValue(const QVariant& v) { m_remainValue = v; }

private:
    bool m_remain = false;
    QVariant m_remainValue;
};
