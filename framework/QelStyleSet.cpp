/*
 * Pushes a colour and a font onto controls according to their role. A link picks a style from its
 * set by control type, and the style writes both values to the control, using property lookups
 * remembered per class. A colour or font set on a style travels through the set to the registered
 * links. Set and link point at each other, so both destructors undo the connection.
 */
#include "framework/QelStyleSet.h"

#include "framework/QelUtils.h"
#include "platform/os/VclErrors.h"
#include "platform/vcl/MaskEdit.h"

#include <QHash>
#include <QMetaProperty>

TStyleCont::TStyleCont(TStyleSet* owner) : QObject(owner), m_owner(owner), m_font(new TFont(this)) {
    m_font->setName(QStringLiteral("System"));
    m_font->setSize(12);
}

void TStyleCont::setFont(const TFont* font) {
    m_font->Assign(font);
    if (m_owner) m_owner->ApplyAll();
}

void TStyleCont::setColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    if (m_owner) m_owner->ApplyAll();
}

void TStyleCont::Assign(const QObject* source) {
    const auto* s = qobject_cast<const TStyleCont*>(source);
    // A null source fails this cast too and raises the same error, without a class name.
    if (!s)
        throw EConvertError::assign(source ? source->metaObject()->className() : nullptr,
                                    "TStyleCont");
    m_color = s->m_color;
    m_font->Assign(s->m_font);
}

namespace {

// Where a class keeps its "Color" (a writable integer) and its "Font" (an object), invalid for
// none; looked up once per class (a query's start and end restyle every control of the window).
struct StyledProperties {
    QMetaProperty color;
    QMetaProperty font;
    bool fontIsTFont = false;  // declared as TFont*: read without a conversion
    // Both are the mask edit's own (the fields of a window): set through it directly rather
    // than the property system, which costs more than the setting where nothing changes.
    bool maskEdit = false;
};

const StyledProperties& styledProperties(const QMetaObject* mo) {
    // Filled when a class is first met and kept for the life of the program. A class with neither
    // property is stored as well, so its fruitless lookup is not repeated.
    static QHash<const QMetaObject*, StyledProperties> known;
    const auto it = known.constFind(mo);
    if (it != known.constEnd()) return it.value();
    StyledProperties found;
    const int ci = mo->indexOfProperty("Color");
    if (ci >= 0) {
        const QMetaProperty p = mo->property(ci);
        // A "Color" of another type, such as an unsigned integer, leaves the entry invalid, and
        // ApplyTo then skips the colour.
        if (p.metaType().id() == QMetaType::Int && p.isWritable()) found.color = p;
    }
    const int fi = mo->indexOfProperty("Font");
    if (fi >= 0 && (mo->property(fi).metaType().flags() & QMetaType::PointerToQObject)) {
        found.font = mo->property(fi);
        found.fontIsTFont = found.font.metaType() == QMetaType::fromType<TFont*>();
    }
    // The enclosing meta-object belongs to the class that declares the property. A subclass that
    // declares its own Color or Font therefore fails this test and is set through its own
    // property.
    found.maskEdit = found.color.isValid() && found.font.isValid() &&
                     found.color.enclosingMetaObject() == &TCustomMaskEdit::staticMetaObject &&
                     found.font.enclosingMetaObject() == &TCustomMaskEdit::staticMetaObject;
    return *known.insert(mo, found);
}

}  // namespace

void TStyleCont::ApplyTo(QObject* control) const {
    if (!control) return;
    const StyledProperties& props = styledProperties(control->metaObject());
    if (props.maskEdit) {
        auto* edit = static_cast<TCustomMaskEdit*>(control);
        edit->setColor(m_color);
        edit->Font()->Assign(m_font);
        return;
    }
    if (props.color.isValid()) props.color.write(control, m_color);
    if (!props.font.isValid()) return;
    const QVariant v = props.font.read(control);
    // A property declared as some other object class is cast at run time; when it holds no TFont,
    // the control keeps its font.
    TFont* font = props.fontIsTFont ? v.value<TFont*>() : qobject_cast<TFont*>(v.value<QObject*>());
    if (font) font->Assign(m_font);
}

TStyleSet::TStyleSet(QObject* owner)
    : QObject(owner),
      m_display(new TStyleCont(this)),
      m_mustKeyin(new TStyleCont(this)),
      m_none(new TStyleCont(this)),
      m_inQuery(new TStyleCont(this)),
      m_code(new TStyleCont(this)),
      m_ignore(new TStyleCont(this)) {}

TStyleSet::~TStyleSet() {
    // Clears the field directly, because setStyleSet would call RemoveLink and change the list
    // during the loop.
    for (TStyleLink* link : std::as_const(m_links)) link->m_styleSet = nullptr;
    m_links.clear();
}

void TStyleSet::AddLink(TStyleLink* link) {
    if (link && !m_links.contains(link)) m_links.append(link);
}

void TStyleSet::RemoveLink(TStyleLink* link) {
    m_links.removeOne(link);
}

void TStyleSet::ApplyAll() {
    // Runs over a copy, so a link added or removed during the pass does not disturb the loop.
    const QList<TStyleLink*> links = m_links;
    try {
        for (TStyleLink* link : links) link->ApplyStyle();
    } catch (...) {
        // One control that cannot be styled ends the pass; the rest keep their look.
    }
}

void TStyleSet::ApplyAllOnce(quint64 pass) {
    if (pass != 0 && pass == m_pass) return;
    // Stored before the pass, so a nested call with the same number returns at once. Just the last
    // number is kept: 5, 5, 6 runs twice, while 5, 6, 5 runs three times.
    m_pass = pass;
    ApplyAll();
}

TStyleCont* TStyleSet::StyleOf(TControlType type) const {
    switch (type) {
        case ctDisplay:
            return m_display;
        case ctMustKeyin:
            return m_mustKeyin;
        case ctCode:
            return m_code;
        case ctIgnore:
            return m_ignore;
        case ctInQuery:
            return m_inQuery;
        case ctNone:
        default:
            return m_none;
    }
}

TStyleLink::TStyleLink(QObject* control) : QObject(control), m_control(control) {}

TStyleLink::~TStyleLink() {
    if (m_styleSet) m_styleSet->RemoveLink(this);
}

void TStyleLink::setStyleSet(TStyleSet* set) {
    if (set == m_styleSet) return;
    if (m_styleSet) m_styleSet->RemoveLink(this);
    m_styleSet = set;
    if (m_styleSet) {
        m_styleSet->AddLink(this);
        ApplyStyle();
    }
}

void TStyleLink::setControlType(TControlType type) {
    if (type == m_controlType) return;
    m_controlType = type;
    ApplyStyle();
}

void TStyleLink::Assign(const QObject* source) {
    const auto* s = qobject_cast<const TStyleLink*>(source);
    if (!s)
        throw EConvertError::assign(source ? source->metaObject()->className() : nullptr,
                                    metaObject()->className());
    // Stored before the set changes, so the styling done inside setStyleSet already uses the new
    // type.
    m_controlType = s->m_controlType;
    setStyleSet(s->m_styleSet);
    // setStyleSet returns early when the set is the same, so this call brings a changed type onto
    // the control.
    ApplyStyle();
}

void TStyleLink::ApplyStyle() {
    if (!m_styleSet) return;
    m_styleSet->StyleOf(m_controlType)->ApplyTo(m_control);
}
