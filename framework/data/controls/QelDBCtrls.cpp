#include "framework/data/controls/QelDBCtrls.h"

#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/QelUtils.h"
#include "framework/SpecEdit.h"
#include "framework/data/FailureText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QToolTip>

#include <exception>

THDBCustomEdit::THDBCustomEdit(QWidget* parent) : THCustomMaskEdit(parent) {}

void THDBCustomEdit::setDataSource(IDBSource* source) {
    if (source == m_source) return;
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &IDBSource::dataChanged, this, &THDBCustomEdit::dataChange);
        connect(source, &IDBSource::stateChanged, this, &THDBCustomEdit::stateChange);
    }
    FieldChanged();
    Reset();
}

void THDBCustomEdit::setDataField(const QString& name) {
    if (name == m_dataField) return;
    m_dataField = name;
    FieldChanged();
    Reset();
}

IDBField* THDBCustomEdit::Field() const {
    return m_source && !m_dataField.isEmpty() ? m_source->FieldByName(m_dataField) : nullptr;
}

void THDBCustomEdit::Reset() {
    m_modified = false;
    IDBField* f = Field();
    const QString text = f ? f->Text() : QString();
    // The same text again (a list read anew at each step, the next record alike in this field):
    // the line is left as it is, a new layout of it is what a step would cost.
    if (EditMask().isEmpty() && !isModified() && text == EditText()) return;
    m_loading = true;
    setText(text);
    setCursorPosition(0);  // a long name shows its start, not its end
    m_loading = false;
}

bool THDBCustomEdit::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString text = displayText();
        const int room = contentsRect().width() - 6;
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > room) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
            return true;
        }
    }
    return THCustomMaskEdit::event(event);
}

void THDBCustomEdit::dataChange() {
    // A record moved or its data changed: what the user typed into this field stays while
    // the same record is being edited.
    if (m_modified && m_source && m_source->Editing()) return;
    Reset();
}

void THDBCustomEdit::stateChange() {
    if (!m_source || !m_source->Editing()) Reset();
}

// Whether the key may change the text: the record is (or now starts) being edited. A data set
// that refuses the edit has its error shown; the key is dropped.
bool THDBCustomEdit::startEditing() {
    bool ok = false;
    guarded(this, [&] { ok = tryStartEditing(); });
    return ok;
}

bool THDBCustomEdit::tryStartEditing() {
    if (!m_source) return true;
    IDBField* f = Field();
    if (!f || f->ReadOnly()) return false;
    if (!m_source->Editing()) {
        // The data set tells its controls the record again as it starts editing: this one
        // keeps its text and selection, which the key is about to change.
        const bool modified = m_modified;
        m_modified = true;
        if (!m_source->Edit()) {
            m_modified = modified;
            return false;
        }
    }
    m_modified = true;
    return true;
}

bool THDBCustomEdit::modifiesText(const QKeyEvent* event) const {
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    return !event->text().isEmpty() && event->text().at(0).isPrint();
}

void THDBCustomEdit::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && modifiesText(event) && !startEditing()) {
        MessageService::beep();
        event->accept();
        return;
    }
    THCustomMaskEdit::keyPressEvent(event);
}

void THDBCustomEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!isReadOnly() && !event->commitString().isEmpty() && !startEditing()) {
        MessageService::beep();
        event->accept();
        return;
    }
    THCustomMaskEdit::inputMethodEvent(event);
}

void THDBCustomEdit::WritePendingInput() {
    IDBField* f = Field();
    if (!m_source || !m_source->Editing() || !f || f->ReadOnly()) return;
    const QString text = Text();
    if (text.isEmpty())
        f->Clear();
    else if (f->Text() != text)
        f->SetText(text);
    m_modified = false;
}

// The platform's exit handling: typed text goes into the field. A field that refuses it keeps
// the user in the control with the text as typed, and the reason is shown.
bool THDBCustomEdit::DoExit() {
    if (!m_modified) return true;
    try {
        WritePendingInput();
    } catch (const std::exception& e) {
        const QString message = FailureMessage(e);
        QTimer::singleShot(0, this, [this, message] { ReportRaisedError(this, message); });
        return false;
    }
    return true;
}

// --- THDBDateEdit ---

THDBDateEdit::THDBDateEdit(QWidget* parent) : THDBCustomEdit(parent) {
    applyEditMask(rocdate::maskOf(m_maskMode));
}

void THDBDateEdit::setMaskMode(TDateMaskMode mode) {
    if (mode == m_maskMode) return;
    m_maskMode = mode;
    setEditMask(rocdate::maskOf(mode));
}

void THDBDateEdit::setEditMask(const QString& mask) {
    if (mask == EditMask()) return;
    applyEditMask(rocdate::maskOf(m_maskMode));
    if (IDBField* f = Field()) f->SetEditMask(EditMask());
}

void THDBDateEdit::Loaded() {
    THDBCustomEdit::Loaded();
    if (IDBField* f = Field()) f->SetEditMask(EditMask());
}

void THDBDateEdit::FieldChanged() {
    if (IDBField* f = Field()) f->SetEditMask(EditMask());
}

bool THDBDateEdit::DateIsValid() const {
    QString text = Text();
    qsizetype blanks = 0;
    while (blanks < text.size() && text.at(blanks) == QLatin1Char(' ')) ++blanks;
    return rocdate::isValid(QStringView(text).mid(blanks), m_maskMode);
}

bool THDBDateEdit::DoValid() {
    if (m_dateCheck && !DateIsValid() && !THDateEdit::ReportDateErrorOnExit(this, m_errorSkip))
        return false;
    return THDBCustomEdit::DoValid();
}

void THDBDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        return;
    }
    THDBCustomEdit::keyPressEvent(event);
}

// --- THDBCustomCtrlGrid ---

THDBCustomCtrlGrid::THDBCustomCtrlGrid(QWidget* parent) : TDBCtrlGrid(parent) {}

bool THDBCustomCtrlGrid::ChildKey(QKeyEvent* event) {
    const int key = event->key();
    if (Tag() == 4 && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (key == Qt::Key_Up)
            MoveUp();
        else
            MoveDown();
        return true;
    }
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (m_tabOnEnter && plain) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            return PlatformChildKey(&tab);
        }
        if (key == Qt::Key_Up) {
            // Shift+Tab: Shift reads as held while the grid handles the key, and as released
            // afterwards, also when the handling fails.
            ForceModifierKeys(ssShift);
            struct Release {
                ~Release() { ReleaseForcedModifierKeys(); }
            } release;
            QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
            return PlatformChildKey(&backtab);
        }
    }
    return PlatformChildKey(event);
}
