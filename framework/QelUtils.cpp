/*
 * Reads and writes published properties by name, holds the program-wide input method and forced
 * keys, and helps entry controls with padding, focus, selections and lists. The property routines
 * find a name through the meta-object and check the property's kind before they convert a value,
 * so a missing name has no effect. The input method name is empty until LoadDefaultIme has run.
 * NormalizeFieldList rests on SplitFieldList, which steps through the text with NextListItem.
 */
#include "framework/QelUtils.h"

#include "framework/AppExceptions.h"
#include "platform/vcl/MaskEdit.h"
#include "platform/os/Registry.h"
#include "platform/os/VclErrors.h"
#include "platform/vcl/VclFont.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QWidget>

#include <optional>

namespace {

const QString kImeKey = QStringLiteral("\\Software\\Corvane");
const QString kImeValue = QStringLiteral("IME_NAME");
const QString kDefaultIme = QStringLiteral("注音");

QString& defaultImeName() {
    static QString name;
    return name;
}
TImeMode& defaultImeMode() {
    static TImeMode mode = imDontCare;
    return mode;
}

std::optional<TShiftState>& forcedKeys() {
    // No value means the real keyboard is asked. A value without keys is different: it makes
    // ReadModifierKeys report that nothing is held.
    static std::optional<TShiftState> keys;
    return keys;
}

bool isObjectProperty(const QMetaProperty& p) {
    return p.isValid() && (p.metaType().flags() & QMetaType::PointerToQObject);
}

QMetaProperty findProperty(const QObject* o, const char* name) {
    if (!o || !name) return {};
    const QMetaObject* mo = o->metaObject();
    const int i = mo->indexOfProperty(name);
    return i < 0 ? QMetaProperty() : mo->property(i);
}

bool isIntegerKind(const QMetaProperty& p) {
    if (p.isEnumType()) return p.isFlagType();  // a set is an integer, a plain enumeration not
    switch (p.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool isTextKind(const QMetaProperty& p) {
    const int id = p.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::Char ||
           id == QMetaType::QByteArray;
}

}  // namespace

void LoadDefaultIme() {
    QString name = kDefaultIme;
    TRegistry reg(TRegistry::LocalMachine);
    if (reg.OpenKey(kImeKey, true)) {
        bool ok = true;
        const std::optional<QString> current = reg.ReadString(kImeValue);
        if (!current || current->isEmpty()) ok = reg.WriteString(kImeValue, kDefaultIme);
        if (ok) {
            // The name is read back after the write, so it is what the store really holds; a
            // failed write or an empty second read leaves the default in force.
            const std::optional<QString> again = reg.ReadString(kImeValue);
            if (again && !again->isEmpty()) name = *again;
        }
        reg.CloseKey();
    }
    defaultImeName() = name;
    defaultImeMode() = imChinese;
}

QString DefaultImeName() {
    return defaultImeName();
}
TImeMode DefaultImeMode() {
    return defaultImeMode();
}
void ClearDefaultIme() {
    // Empties just the name; the mode stays as LoadDefaultIme left it.
    defaultImeName().clear();
}

QObject* GetObjectPropByName(const QObject* component, const char* name) {
    const QMetaProperty p = findProperty(component, name);
    if (!isObjectProperty(p)) return nullptr;
    return p.read(component).value<QObject*>();
}

void SetObjectPropByName(QObject* component, const char* name, QObject* value) {
    const QMetaProperty p = findProperty(component, name);
    if (!isObjectProperty(p)) return;
    // The object held now decides the path. A held font is copied into, so the component keeps its
    // own font object, and a null value raises EInvalidCast. A font property that holds null falls
    // through to the pointer write below.
    if (auto* font = qobject_cast<TFont*>(p.read(component).value<QObject*>())) {
        if (!qobject_cast<TFont*>(value)) throw EInvalidCast();
        font->Assign(value);
        return;
    }
    QVariant v = QVariant::fromValue(value);
    // An object that is not of the property's declared class fails the conversion, and the
    // property keeps its value.
    if (v.convert(p.metaType())) p.write(component, v);
}

void SetPropValueByName(QObject* control, const char* name, const QVariant& value) {
    const QMetaProperty p = findProperty(control, name);
    if (!p.isValid() || !p.isWritable()) return;
    if (isIntegerKind(p)) {
        // Text that is not a number becomes 0 here: "12" writes 12, "abc" writes 0.
        QVariant v(value.toLongLong());
        if (v.convert(p.metaType())) p.write(control, v);
    } else if (p.metaType().id() == QMetaType::QChar) {
        const QString text = value.toString();
        // Takes the first character: "AB" writes A, and an empty text writes the null character.
        p.write(control, QVariant::fromValue(text.isEmpty() ? QChar() : text.at(0)));
    } else if (isTextKind(p)) {
        QVariant v(value.toString());
        if (v.convert(p.metaType())) p.write(control, v);
    }
}

TShiftState ReadModifierKeys() {
    if (forcedKeys()) return *forcedKeys();
    return ShiftStateOf(QGuiApplication::queryKeyboardModifiers());
}

void ForceModifierKeys(TShiftState keys) {
    forcedKeys() = keys & (ssShift | ssCtrl | ssAlt);
}
void ReleaseForcedModifierKeys() {
    forcedKeys().reset();
}

QString PadLeft(const QString& text, QChar c, int n) {
    if (text.size() >= n) return text;
    // With "7", '0' and 3 this puts two zeros in front and gives "007".
    return QString(n - text.size(), c) + text;
}

void FocusNextControl(QWidget* control, bool backwards) {
    if (!control || control->isWindow()) return;
    QWidget* window = control->window();
    QWidget* w = control;
    // The focus chain of a window is a ring: walking it wraps around by itself.
    for (;;) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        // Back at the start no other tab stop was found, so the focus stays where it is.
        if (!w || w == control) return;
        // Visibility is judged relative to the window, so the test also works while the window
        // itself is hidden. A widget with a focus proxy is passed over, because setFocus on it
        // would land on the proxy.
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

void GetEditSelection(const QWidget* edit, int& start, int& end) {
    if (const auto* m = qobject_cast<const TCustomMaskEdit*>(edit)) {
        m->GetSelection(start, end);
    } else if (const auto* l = qobject_cast<const QLineEdit*>(edit)) {
        // QLineEdit gives -1 as the selection start when nothing is selected, so the cursor
        // position stands in for both ends.
        start = end = l->cursorPosition();
        if (l->hasSelectedText()) {
            start = l->selectionStart();
            end = l->selectionEnd();
        }
    } else {
        start = end = 0;
    }
}

QString NextListItem(const QString& text, int& pos) {
    // Positions count from 1, and anything lower is read as 1. For "A;B", position 1 returns "A"
    // and moves to 3, then 3 returns "B" and moves to 4, one past the end, which tells
    // SplitFieldList to stop.
    const int from = qMax(pos, 1) - 1;
    if (from >= text.size()) {
        pos = int(text.size()) + 1;
        return {};
    }
    const qsizetype semi = text.indexOf(u';', from);
    if (semi < 0) {
        pos = int(text.size()) + 1;
        return text.mid(from);
    }
    pos = int(semi) + 2;
    return text.mid(from, semi - from);
}

QString NormalizeFieldList(const QString& text) {
    QStringList items;
    SplitFieldList(text, items);
    return items.join(u';');
}

void SplitFieldList(const QString& text, QStringList& list) {
    QStringList items;
    int pos = 1;
    while (pos <= text.size()) {
        const QString item = NextListItem(text, pos);
        // Doubled, leading and trailing semicolons give empty items, which are dropped: ";A;;B;"
        // yields A and B.
        if (!item.isEmpty()) items.append(item);
    }
    list = items;  // one update of the caller's list
}

void ReportRaisedError(const QObject* sender, const QString& message) {
    HandleException(sender, EQelError(message));
}
