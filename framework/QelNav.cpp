/*
 * Runs a bar of data buttons: it lays them out, keeps their enablement in step with the bound data
 * and turns clicks and hot keys into operations on that data. A click or a matched key enters
 * through buttonClicked, which guards ClickButton; from there a data button passes the before
 * step, the work on the target and the after step. In the other direction the target's
 * notifications reach targetChanged, which recomputes button states, mode or visible buttons. Both
 * directions share m_dbMode, and a target may notify in the middle of an operation, so the order
 * of mode changes and target calls matters.
 */
#include "framework/QelNav.h"

#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/NavGlyphs.h"
#include "framework/QelUtils.h"
#include "platform/os/VclErrors.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {

struct ButtonInfo {
    const char16_t* caption;
    const char* glyph;
    TShortCut key;
};

// Indexed directly by TButtonID, so the rows must stay in the order of that enumeration. The row
// number also picks a button's picture from an image list in loadGlyphs.
constexpr ButtonInfo kButtons[NavButtonCount] = {
    {u"輔助", "BN_Help", vk::F1},
    {u"新增", "BN_Add", vk::F9},
    {u"更正", "BN_Modify", vk::F10},
    {u"刪除", "BN_Delete", vk::F11},
    {u"複製", "BN_CopyRecord", vk::F3},
    {u"確認", "BN_OK", vk::F4},
    {u"查詢", "BN_EnterQuery", vk::F5},
    {u"執行查詢", "BN_ExecQuery", vk::F6},
    {u"上筆", "BN_Prior", vk::F7},
    {u"下筆", "BN_Next", vk::F8},
    {u"首筆", "BN_First", TShortCut(scShift | vk::F7)},
    {u"尾筆", "BN_Last", TShortCut(scShift | vk::F8)},
    {u"取消", "BN_Cancel", vk::F2},
    {u"結束", "BN_Close", vk::F12},
};

}  // namespace

// Starts from the default keys, so the bar answers to keys before anything has been assigned.
THNavHotKey::THNavHotKey(THCoreNavigator* navigator) : QObject(navigator) {
    for (int i = 0; i < NavButtonCount; ++i) m_keys[i] = DefaultKey(TButtonID(i));
}

TShortCut THNavHotKey::DefaultKey(TButtonID id) {
    return kButtons[id].key;
}

// Copies the whole key set at once. A null source or one of another class throws EConvertError and
// leaves the present keys as they were.
void THNavHotKey::Assign(const QObject* source) {
    const auto* s = qobject_cast<const THNavHotKey*>(source);
    if (!s)
        throw EConvertError::assign(source ? source->metaObject()->className() : nullptr,
                                    "THNavHotKey");
    m_keys = s->m_keys;
}

THNavButton::THNavButton(TButtonID id, THCoreNavigator* navigator)
    : QToolButton(navigator), m_id(id) {
    // Without a focus policy a click leaves the focus in the entry control being edited.
    // DoBeforeActive relies on this to find that control and have its pending input written.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Holding Prior or Next repeats the click: the first repeat comes after 400 ms, then one each
    // 100 ms, about ten records a second.
    if (id == tbbPrior || id == tbbNext) {
        setAutoRepeat(true);
        setAutoRepeatDelay(400);
        setAutoRepeatInterval(100);
    }
}

// Builds a fresh icon, so glyphs set earlier do not linger. Without a disabled pixmap Qt derives
// the greyed picture from the normal one; without a normal one the icon size stays as it was.
void THNavButton::setGlyphs(const QPixmap& normal, const QPixmap& disabled) {
    QIcon icon;
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
    setIcon(icon);
    if (!normal.isNull()) setIconSize(normal.size());
}

void THNavButton::setButtonLayout(TButtonLayout layout) {
    const bool vertical = layout == blGlyphTop || layout == blGlyphBottom;
    setToolButtonStyle(vertical ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    // Qt puts the icon on the leading side of the text, so a glyph on the right is had by
    // mirroring the button's direction.
    setLayoutDirection(layout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

THCoreNavigator::THCoreNavigator(QWidget* parent)
    : QFrame(parent), m_look(this, QPalette::Window, QPalette::WindowText, vcl::clBtnFace) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    resize(width(), 70);
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        auto* b = new THNavButton(id, this);
        b->setText(ButtonCaption(id));
        b->setAutoRaise(m_flat);
        b->resize(m_buttonWidth, m_buttonHeight);
        // Goes through buttonClicked rather than ClickButton, so that an exception ends there and
        // does not travel through the signal.
        connect(b, &QToolButton::clicked, this, [this, id] { buttonClicked(id); });
        m_buttons[i] = b;
    }
    m_hotKey = new THNavHotKey(this);
    placeButtons();
    Arrange();
    RefreshButtonStates();
}

// Deleting a button that still has the navigator as parent also takes it out of the child list, so
// QObject's own clean-up does not delete it again.
THCoreNavigator::~THCoreNavigator() {
    // Hidden buttons have no parent; the navigator owns them all the same.
    for (THNavButton*& b : m_buttons) {
        delete b;
        b = nullptr;
    }
}

QString THCoreNavigator::ButtonCaption(TButtonID id) {
    return QString::fromUtf16(kButtons[id].caption);
}

QString THCoreNavigator::GlyphResourceName(TButtonID id) {
    return QString::fromLatin1(kButtons[id].glyph);
}

// Returns true only when a button took the key; otherwise the caller may pass the key on. When two
// buttons share a key, the first in button order that is visible and enabled gets it.
bool THCoreNavigator::HandleHotKey(quint16 key, TShiftState shift) {
    if (!m_hotKeyUse) return false;
    const TShortCut sc = ShortCut(key, shift);
    // Zero means no key. Without this test it would match a button whose hot key is set to zero.
    if (sc == 0) return false;
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        if (m_hotKey->Key(id) != sc) continue;
        if (!(m_visible & nbButton(id)) || !m_buttons[i]->OwnEnabled()) continue;
        // A key stands for a click: an error (a query the engine refused, say) is shown by the
        // application's handler, never thrown into the key event.
        buttonClicked(id);
        return true;
    }
    return false;
}

bool THCoreNavigator::HandleHotKey(const QKeyEvent& event) {
    const quint16 key = VirtualKeyOf(event.key());
    return key && HandleHotKey(key, ShiftStateOf(event.modifiers()));
}

// The frame around each button's action. A disabled button does nothing and OnDone is not called.
// After a normal end the states are refreshed and OnDone follows, also when the action was stopped
// by a veto or a No.
void THCoreNavigator::ClickButton(TButtonID id) {
    for (int i = 0; i < NavButtonCount; ++i) m_savedEnabled[i] = m_buttons[i]->OwnEnabled();
    if (!m_buttons[id]->OwnEnabled()) return;
    try {
        switch (id) {
            case tbbHelp:
                DoAfterActive(id);
                break;
            case tbbClose:
                // The result of close() is not looked at, so the steps below run even if the
                // window refuses to close. A navigator that is itself the window is not closed
                // here.
                if (!isWindow()) window()->close();
                if (HasDataSource()) SetDBMode(dmBrowse);
                DoAfterActive(id);
                break;
            default:
                RunDataAction(id);
                break;
        }
        // Entering a query sets its own button states. A refresh here would run editingChanged,
        // which switches ExecQuery off, and the query could not be run.
        if (id != tbbEnterQuery) RefreshButtonStates();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        // A failed action may have changed some buttons on its way; they go back to the enablement
        // they had before the click, then OnDone is told and the error travels on to the caller.
        for (int i = 0; i < NavButtonCount; ++i) m_buttons[i]->setEnabled(m_savedEnabled[i]);
        if (OnDone) OnDone(this, id);
        throw;
    }
    if (OnDone) OnDone(this, id);
}

// A mouse click comes through Qt's signal machinery, which no exception may cross: the error
// goes to the application's handler here, and a repeating button stops repeating.
void THCoreNavigator::buttonClicked(TButtonID id) {
    if (!guarded(this, [&] { ClickButton(id); })) m_buttons[id]->setDown(false);
}

// A veto in the before step, or a No inside runOnTarget, skips the after step too. Without a
// target only the before and after steps run, so their handlers can do the work themselves.
void THCoreNavigator::RunDataAction(TButtonID id) {
    if (!DoBeforeActive(id)) return;
    if (m_target && !runOnTarget(id)) return;
    DoAfterActive(id);
}

QString THCoreNavigator::DeleteQuestion() {
    return QStringLiteral("你確定要刪除資料?");
}

QString THCoreNavigator::CancelQuestion() {
    return QStringLiteral("資料尚未存檔,是否確定取消?");
}

// The action of one data button on the bound data; false when a question answered no stopped
// it (the state refresh of the click frame still follows).
bool THCoreNavigator::runOnTarget(TButtonID id) {
    INavDataTarget& t = *m_target;
    const bool core = t.HasCore();
    switch (id) {
        case tbbFirst:
        case tbbPrior:
        case tbbNext:
        case tbbLast:
            moveOnTarget(t, id, core);
            return true;
        default:
            break;
    }
    // The other data buttons act on a core only.
    if (!core) return true;
    switch (id) {
        case tbbAdd:
            t.Insert();
            t.SendRemain(2);
            // The insert may already have led to dmAdd by way of editingChanged; SetDBMode then
            // returns at once, so OnDBModeChange fires only once.
            SetDBMode(dmAdd);
            break;
        case tbbModify:
            if (!t.Editing()) t.Edit();
            SetDBMode(dmModify);
            break;
        case tbbDelete:
            return deleteOnTarget(t);
        case tbbCopyRecord: {
            // The values are read first because the insert makes the new record the current one.
            // An open edit is posted before the insert, and the values then go into the new
            // record.
            const QVariantList values = t.ReadRecord();
            if (t.Editing()) t.Post();
            t.Insert();
            t.WriteRecord(values);
            SetDBMode(dmAdd);
            break;
        }
        case tbbOK:
            // A core with a master takes the plain call, one without takes the Transact call.
            // deleteOnTarget makes the same choice.
            if (t.HasMaster())
                t.Save();
            else
                t.TransactSave();
            t.SendRemain(1);
            SetDBMode(dmBrowse);
            break;
        case tbbEnterQuery:
            return enterQueryOnTarget(t);
        case tbbExecQuery:
            execQueryOnTarget(t);
            break;
        case tbbCancel:
            return cancelOnTarget(t);
        default:
            break;
    }
    return true;
}

void THCoreNavigator::moveOnTarget(INavDataTarget& t, TButtonID id, bool core) {
    if (core) {
        if (id == tbbFirst) t.First();
        if (id == tbbPrior) t.Prior();
        if (id == tbbNext) t.Next();
        if (id == tbbLast) t.Last();
    } else {
        if (id == tbbFirst) t.DataSetFirst();
        if (id == tbbPrior) t.DataSetPrior();
        if (id == tbbNext) t.DataSetNext();
        if (id == tbbLast) t.DataSetLast();
    }
    SetDBMode(dmBrowse);
}

bool THCoreNavigator::deleteOnTarget(INavDataTarget& t) {
    // The mode changes before the question, so OnDBModeChange handlers see dmDelete while the box
    // is open. After a No the mode is still dmDelete; the refresh in ClickButton brings it back to
    // dmBrowse through editingChanged once the data set is in its Browse state.
    SetDBMode(dmDelete);
    if (m_confirmDelete && ConfirmMsg(DeleteQuestion(), btn(mbOK) | btn(mbCancel)) != mrOk)
        return false;
    if (t.HasMaster())
        t.Delete();
    else
        t.TransactDelete();
    SetDBMode(dmBrowse);
    return true;
}

bool THCoreNavigator::enterQueryOnTarget(INavDataTarget& t) {
    // Changes the server has not taken yet would be lost when the query reopens the data: the
    // user is asked first, as for a cancel.
    if (!t.Editing() && t.HasPendingChanges()) {
        if (ConfirmMsg(CancelQuestion(), mbYesNo) != mrYes) return false;
        t.TransactCancel();
    }
    // Must come before the insert. If the insert notifies while the mode is still dmBrowse,
    // editingChanged takes it for a new record and sets dmAdd; with dmQuery already set it leaves
    // the mode alone.
    SetDBMode(dmQuery);
    t.DataSetInsert();
    t.BeginQuery();
    // Set last, to override what notifications during the insert may have computed, above all
    // ExecQuery, which editingChanged switches off each time.
    enable(tbbExecQuery, true);
    enable(tbbCancel, true);
    enable(tbbEnterQuery, false);
    enable(tbbAdd, false);
    enable(tbbOK, false);
    return true;
}

void THCoreNavigator::execQueryOnTarget(INavDataTarget& t) {
    QStringList extra;
    // The fixed parameter is added only when it has text; the line from OnQueryParam is appended
    // after it even when empty. With no fixed parameter and no handler the list is therefore one
    // empty line.
    if (!m_queryParam.isEmpty()) extra.append(m_queryParam);
    QString param;
    if (OnQueryParam) OnQueryParam(this, param);
    extra.append(param);
    // The controls see the result, not the closed set between the query and it.
    t.HoldControls();
    try {
        // The conditions come from the linked controls, so they are taken before the cancel
        // discards the query record they were typed into.
        t.ApplyQueryConditions(extra);
        t.DataSetCancel();
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        t.EndQuery();
        t.Open();
    } catch (...) {
        // They follow the data set again whatever else fails; the step's own error is the one
        // reported.
        try {
            t.ReleaseControls();
        } catch (...) {
        }
        throw;
    }
    // Stands outside the try block: an error raised by this release is reported as it is and does
    // not lead to a second release.
    t.ReleaseControls();
    enable(tbbEnterQuery, true);
    enable(tbbExecQuery, false);
    SetDBMode(dmBrowse);
}

bool THCoreNavigator::cancelOnTarget(INavDataTarget& t) {
    // In query mode there is only the query record to throw away, so no question is asked. An
    // error while leaving it is dropped, so that the steps below still run and end the query
    // state.
    if (m_dbMode == dmQuery) {
        try {
            t.DataSetCancel();
            t.EndQuery();
        } catch (...) {
        }
    } else {
        // The question comes only when changes are pending. A No returns before anything is
        // cancelled, leaving data and mode untouched.
        if (t.HasPendingChanges() && ConfirmMsg(CancelQuestion(), mbYesNo) != mrYes) return false;
        t.TransactCancel();
    }
    enable(tbbEnterQuery, true);
    enable(tbbExecQuery, false);
    t.Cancel();
    SetDBMode(dmBrowse);
    return true;
}

// Runs before a data button's action, not for Help or Close. The focused control's input is
// written before BeforeActive is called, so the handler sees the typed value in the field. The
// handler can stop the action by clearing its last argument.
bool THCoreNavigator::DoBeforeActive(TButtonID id) {
    if (QWidget* w = window(); w && w != this) {
        m_lastActiveControl = w->focusWidget();
        if (OnExit) OnExit(m_lastActiveControl.data());
        // The pointer is read again after OnExit rather than kept in a local. With no focused
        // control the cast gives null and nothing is written.
        if (auto* pending = dynamic_cast<IPendingInput*>(m_lastActiveControl.data()))
            pending->WritePendingInput();
    }
    bool canActive = true;
    if (BeforeActive) BeforeActive(this, id, canActive);
    return canActive;
}

void THCoreNavigator::enable(TButtonID id, bool on) {
    m_buttons[id]->setEnabled(on);
}

// Takes ownership of the target; null unbinds the bar.
void THCoreNavigator::setDataTarget(std::unique_ptr<INavDataTarget> target) {
    if (target.get() == m_target.get()) return;
    // The old target is silenced before it is replaced, so anything it reports while being
    // destroyed no longer reaches the navigator.
    if (m_target) m_target->setListener({});
    m_target = std::move(target);
    if (m_target) m_target->setListener([this](TNavChange c) { targetChanged(c); });
    RefreshButtonStates();
    ApplyUserRights();
}

void THCoreNavigator::targetChanged(TNavChange change) {
    switch (change) {
        case TNavChange::Active:
            RefreshButtonStates();
            break;
        case TNavChange::Data:
            dataChanged();
            break;
        case TNavChange::Editing:
            editingChanged();
            break;
        case TNavChange::User:
            ApplyUserRights();
            break;
    }
}

// Narrows the visible set by the user's rights and never adds to it. OK stays while the role may
// add or modify, Cancel also while it may query. A role with only the query right loses Add,
// CopyRecord, Modify, Delete and OK but keeps Cancel, EnterQuery and ExecQuery.
void THCoreNavigator::ApplyUserRights() {
    if (!m_target || !m_target->HasCore() || !m_target->HasUser()) return;
    const TNavRights r = m_target->Rights();
    TVisibleButtons v = m_visible;
    auto drop = [&v](TButtonID id) { v &= TVisibleButtons(~nbButton(id)); };
    if (!r.add) {
        drop(tbbAdd);
        drop(tbbCopyRecord);
    }
    if (!r.modify) drop(tbbModify);
    if (!r.del) drop(tbbDelete);
    if (!r.query) {
        drop(tbbEnterQuery);
        drop(tbbExecQuery);
    }
    if (!r.add && !r.modify) drop(tbbOK);
    if (!r.add && !r.modify && !r.query) drop(tbbCancel);
    setVisibleButtons(v);
}

// Sets the four moves and Delete from the record position; editingChanged handles the other
// buttons apart from Help. Without an active target, or with the navigator disabled, the tests
// short-circuit and these five go off. On the first of five records, with AtFirst true and no edit
// open, Prior and First are off while Next and Last are on.
void THCoreNavigator::dataChanged() {
    const bool usable = isEnabled() && m_target && m_target->Active();
    const bool editing = usable && m_target->Editing();
    const bool bof = usable && m_target->IsBOF();
    const bool eof = usable && m_target->IsEOF();
    const bool up = usable && !bof && !m_target->AtFirst() && !editing;
    const bool down = usable && !eof && !m_target->AtLast() && !editing;
    enable(tbbPrior, up);
    enable(tbbFirst, up);
    enable(tbbNext, down);
    enable(tbbLast, down);
    // Empty is no record, not both ends at once: a target may put both ends on its only record.
    const bool empty = usable && m_target->RecordCount() == 0;
    enable(tbbDelete, usable && !editing && m_target->CanModify() && !empty);
}

void THCoreNavigator::editingChanged() {
    const bool usable = isEnabled() && m_target && m_target->Active();
    const bool editing = usable && m_target->Editing();
    const bool writable = usable && m_target->CanModify();
    const bool empty = usable && m_target->RecordCount() == 0;
    enable(tbbAdd, writable && !editing);
    enable(tbbModify, writable && !editing && !empty);
    if (m_target && m_target->HasCore()) {
        // With a core, a posted record can still wait to be saved, so OK and Cancel stay on after
        // editing has ended as long as changes are pending. EnterQuery is off only when an edit is
        // open and changes are pending.
        const bool pending = usable && m_target->HasPendingChanges();
        enable(tbbCancel, writable && (editing || pending));
        enable(tbbOK, writable && (editing || pending));
        enable(tbbEnterQuery, writable && !(editing && pending));
    } else {
        enable(tbbCancel, writable && editing);
        enable(tbbOK, writable && editing);
        enable(tbbEnterQuery, writable && !editing);
    }
    enable(tbbClose, isEnabled() && !editing);
    enable(tbbCopyRecord, writable && !editing && !empty);
    // Only enterQueryOnTarget switches this on, after the last notification of its own steps.
    enable(tbbExecQuery, false);
    if (!usable) return;
    const TNavDataState state = m_target->State();
    // Follows an edit started outside the bar, for instance by typing in a linked control. Only
    // dmBrowse is replaced, so a mode already set by a button, such as dmQuery on an inserted
    // record, is kept.
    if (state == TNavDataState::Edit && m_dbMode == dmBrowse)
        SetDBMode(dmModify);
    else if (state == TNavDataState::Insert && m_dbMode == dmBrowse)
        SetDBMode(dmAdd);
    // A data set back in Browse ends whatever mode was on, including a dmDelete left by a refused
    // deletion.
    if (state == TNavDataState::Browse && m_dbMode != dmBrowse) SetDBMode(dmBrowse);
}

bool THCoreNavigator::canTakeFocus(const QWidget* w) const {
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

void THCoreNavigator::DoAfterActive(TButtonID id) {
    // Puts the user back into the chosen entry control after an action. Help leaves the focus
    // where it is.
    if (id != tbbHelp && canTakeFocus(m_activeControl)) m_activeControl->setFocus();
    if (AfterActive) AfterActive(this, id);
}

void THCoreNavigator::SetDBMode(TDBMode mode) {
    // OnDBModeChange fires only on a real change, so callers can set the mode without checking it
    // first.
    if (mode == m_dbMode) return;
    m_dbMode = mode;
    if (mode == dmModify) {
        // An Editing notification does not run dataChanged, so the moves and Delete are switched
        // off here when a modification starts.
        for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
            m_buttons[id]->setEnabled(false);
    }
    if (OnDBModeChange) OnDBModeChange(this, mode);
}

void THCoreNavigator::RefreshButtonStates() {
    if (HasDataSource()) {
        m_buttons[tbbHelp]->setEnabled(true);
        dataChanged();
        editingChanged();
        return;
    }
    // With no data source only Help and, while the navigator is enabled, Close can be used.
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        bool on = false;
        if (id == tbbHelp)
            on = true;
        else if (id == tbbClose)
            on = isEnabled();
        m_buttons[i]->setEnabled(on);
    }
}

// Gives visible buttons the navigator as parent and takes it from hidden ones, which then drop out
// of children(). Changing the parent hides a widget, so show() must come after setParent().
void THCoreNavigator::placeButtons() {
    for (int i = 0; i < NavButtonCount; ++i) {
        THNavButton* b = m_buttons[i];
        const bool visible = m_visible & nbButton(TButtonID(i));
        if (visible) {
            if (b->parentWidget() != this) b->setParent(this);
            b->show();
        } else if (b->parentWidget()) {
            b->hide();
            b->setParent(nullptr);
        }
    }
}

// Flows the visible buttons, then the embedded controls, then Close into rows. The flag stops a
// nested run, since the resize at the end can come back through resizeEvent.
void THCoreNavigator::Arrange() {
    if (m_arranging) return;
    m_arranging = true;
    const int clientWidth = contentsRect().width();
    int w = m_buttonWidth, h = m_buttonHeight, x = 0, y = 0;
    for (int i = 0; i < NavButtonCount; ++i) {
        if (i == tbbClose || !(m_visible & nbButton(TButtonID(i)))) continue;
        m_buttons[i]->setGeometry(x, y, w, h);
        x += w;
        // The row breaks when another item of the same width would not fit. In a client width of
        // 100 with buttons 40 wide, the second ends at 80 and 80 + 40 is over 100, so the third
        // starts a new row.
        if (clientWidth < x + w) {
            x = 0;
            y += h;
        }
    }
    // The row height starts at the button height and grows with taller controls, since the first
    // embedded controls may share a row with the last buttons.
    int r = h;
    for (QObject* child : children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow()) continue;
        if (std::find(m_buttons.begin(), m_buttons.end(), c) != m_buttons.end()) continue;
        // Without m_controlSize an embedded control keeps its own size; with it, w and h still
        // hold the button size.
        if (!m_controlSize) {
            w = c->width();
            h = c->height();
        }
        c->setGeometry(x, y, w, h);
        x += w;
        if (clientWidth < x + w) {
            x = 0;
            r = qMax(r, h);
            y += r;
        }
    }
    // Close takes the w and h last in use: those of the last embedded control when m_controlSize
    // is off, otherwise the button size.
    if (m_visible & nbButton(tbbClose)) m_buttons[tbbClose]->setGeometry(x, y, w, h);
    if (m_autoSize && height() != y + r + 1) {
        resize(width(), y + r + 1);
        updateGeometry();  // lets the window's layout make room for the new height
    }
    m_arranging = false;
}

// Must follow the same steps as Arrange, or the width it gives would no longer keep one row. Three
// buttons 40 wide plus Close need 160: after the third, x is 120 and Arrange tests 120 + 40. The
// same 160 results without Close, because that test is made all the same.
QSize THCoreNavigator::OneRowSize() const {
    // Arrange starts a new row when the next item, as wide as the one just placed, would not
    // fit; the widest of those tests is the width needed.
    int x = 0, need = 0, w = m_buttonWidth, h = m_buttonHeight;
    for (int i = 0; i < NavButtonCount; ++i) {
        if (i == tbbClose || !(m_visible & nbButton(TButtonID(i)))) continue;
        x += w;
        need = std::max(need, x + w);
    }
    for (QObject* child : children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow()) continue;
        if (std::find(m_buttons.begin(), m_buttons.end(), c) != m_buttons.end()) continue;
        if (!m_controlSize) w = c->width();
        x += w;
        need = std::max(need, x + w);
    }
    if (m_visible & nbButton(tbbClose)) need = std::max(need, x + w);
    const QMargins m = contentsMargins();
    return QSize(need + m.left() + m.right(), h + 1);
}

void THCoreNavigator::setAutoSize(bool on) {
    if (on == m_autoSize) return;
    m_autoSize = on;
    if (on) Arrange();
}

void THCoreNavigator::setButtonWidth(int w) {
    if (w == m_buttonWidth) return;
    m_buttonWidth = w;
    // Hidden buttons are resized too, because Arrange passes over them.
    for (THNavButton* b : m_buttons) b->resize(m_buttonWidth, m_buttonHeight);
    Arrange();
}

void THCoreNavigator::setButtonHeight(int h) {
    if (h == m_buttonHeight) return;
    m_buttonHeight = h;
    for (THNavButton* b : m_buttons) b->resize(m_buttonWidth, m_buttonHeight);
    Arrange();
}

void THCoreNavigator::setControlSize(bool on) {
    if (on == m_controlSize) return;
    m_controlSize = on;
    // Switching off moves nothing: the earlier sizes of the controls are not stored, so there is
    // nothing to go back to.
    if (on) Arrange();
}

void THCoreNavigator::setFlat(bool on) {
    if (on == m_flat) return;
    m_flat = on;
    for (THNavButton* b : m_buttons) b->setAutoRaise(on);
    Arrange();
}

void THCoreNavigator::setImages(TImageList* images) {
    // Cuts the links to the old list first, so its changes no longer reload the glyphs.
    if (m_images) disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    if (images) {
        connect(images, &TImageList::changed, this, [this, images] {
            if (m_images == images) loadGlyphs();
        });
        // The list is not owned here; when it is destroyed the pointer is cleared, and a later
        // loadGlyphs uses the built-in bitmaps.
        connect(images, &QObject::destroyed, this, [this] { m_images = nullptr; });
    }
    loadGlyphs();
}

void THCoreNavigator::loadGlyphs() {
    for (int i = 0; i < NavButtonCount; ++i) {
        if (m_images) {
            m_buttons[i]->setGlyphs(m_images->image(i));
            continue;
        }
        const QImage bmp = LoadNavGlyphResource(GlyphResourceName(TButtonID(i)));
        if (bmp.isNull()) continue;
        // The left half is the normal glyph, the right half the disabled one: a bitmap 32 wide
        // gives columns 0 to 15 and 16 to 31. The height is taken from the bitmap, as the help
        // glyph is taller.
        const int half = bmp.width() / 2;
        m_buttons[i]->setGlyphs(QPixmap::fromImage(bmp.copy(0, 0, half, bmp.height())),
                                QPixmap::fromImage(bmp.copy(half, 0, half, bmp.height())));
    }
}

void THCoreNavigator::setLayout(TButtonLayout layout) {
    if (layout == m_layout) return;
    m_layout = layout;
    for (THNavButton* b : m_buttons) b->setButtonLayout(layout);
}

void THCoreNavigator::setVisibleButtons(TVisibleButtons buttons) {
    // Unknown bits are removed before the comparison, so they cannot cause a needless new layout.
    buttons &= nbAllButtons;
    if (buttons == m_visible) return;
    m_visible = buttons;
    placeButtons();
    Arrange();
}

void THCoreNavigator::buildCaptions() {
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        QString caption;
        if (m_showCaption) {
            caption = ButtonCaption(id);
            // The key's text follows the caption directly, with no space between.
            if (m_showHotKey) caption += ShortCutToText(m_hotKey->Key(id));
        }
        m_buttons[i]->setText(caption);
    }
}

void THCoreNavigator::setShowCaption(bool on) {
    if (on == m_showCaption) return;
    m_showCaption = on;
    buildCaptions();
}

void THCoreNavigator::setShowHotKey(bool on) {
    if (on == m_showHotKey) return;
    m_showHotKey = on;
    // Switching the caption off and on makes setShowCaption rebuild the texts; a plain call with
    // true would return at once as unchanged. With captions hidden nothing needs redrawing.
    if (m_showCaption) {
        setShowCaption(false);
        setShowCaption(true);
    }
}

void THCoreNavigator::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Rows depend on the width alone. Arrange itself changes the height, and reacting to that
    // would only repeat the work.
    if (event->size().width() != event->oldSize().width()) Arrange();
}

void THCoreNavigator::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The state rules read isEnabled(), so they are computed again when the navigator is enabled
    // or disabled.
    if (event->type() == QEvent::EnabledChange) RefreshButtonStates();
}
