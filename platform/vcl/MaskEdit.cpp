/*
 * Checks what the user enters into a line edit against code page 950 and, when a mask is set,
 * against the mask's positions. On a plain line QLineEdit makes the change first; onTextEdited
 * then compares the result with m_lastText and corrects or undoes it. Under a mask the order is
 * reversed: keys and committed input change the cells in m_content, and renderMasked writes their
 * screen form to the line. m_rawBytes holds a value given as bytes and counts only while
 * m_rawValid is set; a user edit or a setText clears that flag.
 */
#include "platform/vcl/MaskEdit.h"

#include "platform/text/Cp950.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

// One sink serves every edit of the process; while it is empty, refuse() falls back on
// tellWindow().
TCustomMaskEdit::RefusalSink& refusalSink() {
    static TCustomMaskEdit::RefusalSink sink;
    return sink;
}

// Tells the window why input was refused: its ShowMsg(QString) when it has one (the message
// panel of a framework window), else a tooltip at the field.
void tellWindow(TCustomMaskEdit* edit, const QString& message) {
    // window() gives the edit itself when it stands alone without a parent; that case goes to the
    // tooltip.
    QWidget* window = edit->window();
    if (window && window != edit && window->metaObject()->indexOfMethod("ShowMsg(QString)") >= 0) {
        QMetaObject::invokeMethod(window, "ShowMsg", Qt::DirectConnection, Q_ARG(QString, message));
        return;
    }
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), message, edit);
}

bool isCharacterKey(const QKeyEvent* e) {
    // Combinations with Ctrl, Alt or Meta are commands, not text. Return and Escape carry control
    // characters, which isPrint() rejects below.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

}  // namespace

TCustomMaskEdit::TCustomMaskEdit(QWidget* parent)
    : QLineEdit(parent),
      m_look(this, QPalette::Base, QPalette::Text, vcl::clWindow, TControlLook::Painted) {
    // textEdited comes from user changes and not from QLineEdit::setText(), so text set by the
    // program does not pass through the checks.
    connect(this, &QLineEdit::textEdited, this, &TCustomMaskEdit::onTextEdited);
}

void TCustomMaskEdit::initStyleOption(QStyleOptionFrame* option) const {
    QLineEdit::initStyleOption(option);
    // The base class has to fill the option first; the Color then goes into that copy, and the
    // widget's own palette stays as it is.
    m_look.paintInto(option->palette);
}

void TCustomMaskEdit::setRefusalSink(RefusalSink sink) {
    refusalSink() = std::move(sink);
}

void TCustomMaskEdit::refuse(const QString& message) {
    QApplication::beep();
    emit refused(message);
    if (refusalSink())
        refusalSink()(this, message);
    else
        tellWindow(this, message);
}

QString TCustomMaskEdit::Text() const {
    return m_mask.isEmpty() ? QLineEdit::text() : m_content.text();
}

void TCustomMaskEdit::setText(const QString& text) {
    m_rawValid = false;
    // Whether the text changed is asked only when someone listens (the entry pages do, the
    // data-aware edits do not): under a mask it is made from the cells twice.
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&TCustomMaskEdit::changed);
    const bool told = isSignalConnected(changedSignal);
    const QString before = told ? Text() : QString();
    if (m_mask.isEmpty()) {
        QLineEdit::setText(text);
        m_lastText = QLineEdit::text();
    } else {
        m_content.setText(text);
        // The same line again (a record alike in this field, a blank query record on a blank
        // line): only the caret goes home; a new layout of the line is what the set would cost.
        if (!isModified() && !hasSelectedText() && m_content.display() == QLineEdit::text()) {
            if (cursorPosition() != 0) setCursorPosition(0);
            m_lastText = QLineEdit::text();
        } else {
            renderMasked(0);
        }
    }
    if (told && Text() != before) emit changed();
}

QByteArray TCustomMaskEdit::valueBytes() const {
    if (m_rawValid) return m_rawBytes;
    return cp950::encodeChecked(Text());
}

void TCustomMaskEdit::setValueBytes(const QByteArray& bytes) {
    setText(cp950::decode(bytes));
    // setText() clears m_rawValid, so the bytes are stored and marked valid after it.
    m_rawBytes = bytes;
    m_rawValid = true;
}

void TCustomMaskEdit::setEditMask(const QString& mask) {
    applyEditMask(mask);
}

void TCustomMaskEdit::applyEditMask(const QString& mask) {
    if (mask == m_mask.source()) return;
    // Read while the old mask still governs the cells; afterwards the same text is laid out under
    // the new mask.
    const QString text = Text();
    m_mask = ::EditMask(mask);
    m_content = MaskedText(m_mask);
    // A drop would change the line without passing through the cells, so only a plain line accepts
    // one.
    setAcceptDrops(m_mask.isEmpty());
    if (m_mask.isEmpty()) {
        QLineEdit::setText(text);
        m_lastText = QLineEdit::text();
    } else {
        m_content.setText(text);
        renderMasked(0);
    }
}

void TCustomMaskEdit::setMaxLength(int bytes) {
    m_maxLength = qMax(bytes, 0);
}

void TCustomMaskEdit::setCharCase(TEditCharCase c) {
    if (c == m_charCase) return;
    m_charCase = c;
    if (c != ecNormal) setText(applyCase(Text()));
}

QString TCustomMaskEdit::applyCase(const QString& s) const {
    if (m_charCase == ecNormal) return s;
    QString r = s;
    // Each unit is replaced by one unit, so the length stays the same and positions counted before
    // the call still hold.
    for (QChar& c : r) {
        const QChar d = m_charCase == ecUpperCase ? c.toUpper() : c.toLower();
        // A case pair the code page lacks keeps the typed character.
        if (d != c && !cp950::findUnencodable(QStringView(&d, 1))) c = d;
    }
    return r;
}

void TCustomMaskEdit::GetSelection(int& start, int& end) const {
    const QString line = QLineEdit::text();
    int s = cursorPosition(), e = s;
    if (hasSelectedText()) {
        s = selectionStart();
        e = selectionEnd();
    }
    // With "中a文" on the line and "文" selected, the positions 2 and 3 become the byte offsets 3 and
    // 5.
    start = int(cp950::byteLength(QStringView(line).left(s)));
    end = int(cp950::byteLength(QStringView(line).left(e)));
}

void TCustomMaskEdit::renderMasked(int caret) {
    m_rendering = true;
    QLineEdit::setText(m_content.display());
    // QLineEdit::setText() leaves the caret at the end, so it is placed afterwards, bounded to the
    // new line.
    setCursorPosition(qBound(0, caret, int(QLineEdit::text().size())));
    m_lastText = QLineEdit::text();
    m_rendering = false;
}

// Every change the user makes to a plain line ends here: the inserted part is checked against
// the code page, given the field's case and cut to the byte limit; a refused change is undone.
void TCustomMaskEdit::onTextEdited(const QString& newText) {
    if (m_rendering) return;
    if (!m_mask.isEmpty()) {
        // A route the mask handling does not cover (a context-menu action): the content stays.
        renderMasked(cursorPosition());
        return;
    }
    const QString& old = m_lastText;
    // The change is found as what lies between the common start and the common end. From "abcd" to
    // "abXcd" pre and suf are both 2 and the inserted part is "X". The suffix must not reach into
    // the prefix: from "aa" to "aaa" pre is 2, suf stays 0 and one "a" counts as inserted.
    qsizetype pre = 0;
    while (pre < old.size() && pre < newText.size() && old[pre] == newText[pre]) ++pre;
    qsizetype suf = 0;
    while (suf < old.size() - pre && suf < newText.size() - pre &&
           old[old.size() - 1 - suf] == newText[newText.size() - 1 - suf])
        ++suf;
    QString inserted = newText.mid(pre, newText.size() - pre - suf);
    const QString kept = old.left(pre) + old.right(suf);

    auto revert = [&] {
        m_rendering = true;
        QLineEdit::setText(old);
        setCursorPosition(int(pre));
        m_rendering = false;
    };
    // Only the inserted part is checked, so characters a program step put there do not block later
    // edits. The check precedes the case change, so the message names the character as typed.
    if (const auto bad = cp950::findUnencodable(inserted)) {
        revert();
        refuse(cp950::unencodableMessage(bad->ch));
        return;
    }
    inserted = applyCase(inserted);
    // Whole characters are taken while they fit. With a limit of 10 and 7 bytes kept there is room
    // for 3: of two Chinese characters, 2 bytes each, the first goes in and the second is cut. A
    // pure deletion inserts nothing and passes even when the kept text is over the limit.
    if (m_maxLength > 0) {
        const qsizetype room = m_maxLength - cp950::byteLength(kept);
        qsizetype n = 0, bytes = 0;
        while (n < inserted.size()) {
            const qsizetype step = inserted[n].isHighSurrogate() ? 2 : 1;
            const qsizetype b = cp950::byteLength(QStringView(inserted).mid(n, step));
            if (bytes + b > room) break;
            bytes += b;
            n += step;
        }
        if (n < inserted.size()) {
            // Not even the first character fits, so the whole change is undone and a selection it
            // replaced comes back.
            if (n == 0) {
                revert();
                QApplication::beep();
                return;
            }
            inserted.truncate(n);
        }
    }
    const QString result = old.left(pre) + inserted + old.right(suf);
    // The line is written only when it differs, since QLineEdit::setText() discards the undo
    // history and moves the caret.
    if (result != newText) {
        m_rendering = true;
        QLineEdit::setText(result);
        setCursorPosition(int(pre + inserted.size()));
        m_rendering = false;
    }
    m_lastText = result;
    m_rawValid = false;
    emit changed();
}

void TCustomMaskEdit::maskedErase() {
    const int s = selectionStart(), e = selectionEnd();
    m_content.erase(s, e);
    renderMasked(s);
}

void TCustomMaskEdit::typeText(const QString& text) {
    if (isReadOnly()) return;
    // The whole text is checked before anything changes, so one bad character in a paste refuses
    // all of it.
    if (const auto bad = cp950::findUnencodable(text)) {
        refuse(cp950::unencodableMessage(bad->ch));
        return;
    }
    if (m_mask.isEmpty()) {
        insert(text);  // goes through onTextEdited like any user change
        return;
    }
    const QString before = Text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        caret = selectionStart();
        m_content.erase(selectionStart(), selectionEnd());
    }
    bool refusedOne = false;
    // Typing stops at the first character the mask refuses. Those before it stay, and a selection
    // erased above stays erased.
    for (QChar c : applyCase(text)) {
        const int next = m_content.type(caret, c);
        if (next < 0) {
            refusedOne = true;
            break;
        }
        caret = next;
    }
    if (refusedOne) QApplication::beep();
    renderMasked(caret);
    // Typing a character over the same one moves the caret but leaves the text alike; then the raw
    // bytes stay valid and no signal goes out.
    if (Text() != before) {
        m_rawValid = false;
        emit changed();
    }
}

// Returns true when the key is used up, even if nothing changed. The standard sequences are tested
// before the single keys because some contain them: Shift+Delete is Cut on some platforms and must
// not end as a plain Delete.
bool TCustomMaskEdit::maskedKey(QKeyEvent* e) {
    const QString before = Text();
    auto done = [&](int caret) {
        renderMasked(caret);
        if (Text() != before) {
            m_rawValid = false;
            emit changed();
        }
    };
    if (e == QKeySequence::Paste) {
        typeText(QApplication::clipboard()->text().remove(u'\n').remove(u'\r'));
        return true;
    }
    if (e == QKeySequence::Cut) {
        if (hasSelectedText()) {
            // The copy has to precede done(), which rewrites the line and drops the selection.
            copy();
            m_content.erase(selectionStart(), selectionEnd());
            done(selectionStart());
        }
        return true;
    }
    // The line's own history knows nothing of the cells, so both keys are swallowed under a mask.
    if (e == QKeySequence::Undo || e == QKeySequence::Redo) return true;
    switch (e->key()) {
        case Qt::Key_Backspace:
            if (hasSelectedText()) {
                const int s = selectionStart();
                m_content.erase(s, selectionEnd());
                done(s);
            } else {
                done(m_content.backspace(cursorPosition()));
            }
            return true;
        case Qt::Key_Delete:
            if (hasSelectedText()) {
                const int s = selectionStart();
                m_content.erase(s, selectionEnd());
                done(s);
            } else {
                const int p = m_mask.nextInput(cursorPosition());
                // A negative position leaves nothing to erase; the line is then only drawn again
                // with the caret in place.
                if (p >= 0) m_content.erase(p, p + 1);
                done(cursorPosition());
            }
            return true;
        default:
            break;
    }
    if (isCharacterKey(e)) {
        typeText(e->text());
        return true;
    }
    // Caret movement, copying and the like change no text and go on to QLineEdit.
    return false;
}

void TCustomMaskEdit::keyPressEvent(QKeyEvent* event) {
    // A read-only field leaves all keys to QLineEdit, which still allows moving and copying.
    if (!isReadOnly()) {
        if (!m_mask.isEmpty()) {
            if (maskedKey(event)) {
                event->accept();
                return;
            }
        } else if (event == QKeySequence::Paste) {
            // Paste as typed text: one line, checked as a whole before anything changes.
            typeText(QApplication::clipboard()->text().remove(u'\n').remove(u'\r'));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomMaskEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_mask.isEmpty() && !isReadOnly()) {
        // Under a mask only committed characters count, each typed into its position.
        if (!event->commitString().isEmpty()) typeText(event->commitString());
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TCustomMaskEdit::focusInEvent(QFocusEvent* event) {
    if (m_imeMode == imChinese && !m_imeName.isEmpty()) inputmethod::activate(m_imeName);
    QLineEdit::focusInEvent(event);
}

void TCustomMaskEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (m_mask.isEmpty()) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // Under a mask the menu offers only what keeps the mask's positions.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("複製"), this, &QLineEdit::copy);
    copyAction->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("全選"), this, &QLineEdit::selectAll);
    menu.exec(event->globalPos());
}
