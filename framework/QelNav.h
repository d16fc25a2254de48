// The navigator bar: the command bar at the top of every framework window. Fourteen buttons
// (help … close) with captions, glyphs and function-key hot keys, a row layout for any other
// controls placed on the bar, the hot-key handler the window routes its key presses through,
// and the click frame around every button action. The data actions of the twelve data buttons
// and the enabling by the state of the data hook in through RunDataAction and
// RefreshButtonStates, the one place where button states and the data mode are computed.
//
// Bound to data (setDataTarget: a data source, or a data core with its data source), the bar
// enables its buttons by the state of the data, keeps the data mode, runs the twelve data
// actions (moves, add, modify, delete, copy, save, cancel and the two-step query) on the core,
// and hides the buttons the signed-on user's role does not allow, for good.
#pragma once

#include "framework/NavDataTarget.h"

#include "platform/vcl/ImageList.h"
#include "platform/vcl/KeyText.h"
#include "platform/vcl/VclFont.h"

#include <QFrame>
#include <QPointer>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>

class QKeyEvent;

enum TButtonID : quint8 {
    tbbHelp,
    tbbAdd,
    tbbModify,
    tbbDelete,
    tbbCopyRecord,
    tbbOK,
    tbbEnterQuery,
    tbbExecQuery,
    tbbPrior,
    tbbNext,
    tbbFirst,
    tbbLast,
    tbbCancel,
    tbbClose
};
constexpr int NavButtonCount = 14;

// A set of buttons, bit n for button n.
using TVisibleButtons = quint16;
constexpr TVisibleButtons nbButton(TButtonID id) {
    return TVisibleButtons(1u << id);
}
constexpr TVisibleButtons nbAllButtons = 0x3FFF;
constexpr TVisibleButtons nbDefaultVisible =
    nbButton(tbbAdd) | nbButton(tbbModify) | nbButton(tbbDelete) | nbButton(tbbOK) |
    nbButton(tbbPrior) | nbButton(tbbNext) | nbButton(tbbFirst) | nbButton(tbbLast) |
    nbButton(tbbCancel) | nbButton(tbbClose);

enum TDBMode : quint8 { dmBrowse, dmAdd, dmModify, dmDelete, dmQuery };

enum TButtonLayout : quint8 { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class THCoreNavigator;

// The navigator's fourteen hot keys, one shortcut value per button.
class THNavHotKey : public QObject {
    Q_OBJECT
    Q_PROPERTY(int First READ First WRITE setFirst)
    Q_PROPERTY(int Prior READ Prior WRITE setPrior)
    Q_PROPERTY(int Next READ Next WRITE setNext)
    Q_PROPERTY(int Last READ Last WRITE setLast)
    Q_PROPERTY(int Add READ Add WRITE setAdd)
    Q_PROPERTY(int Modify READ Modify WRITE setModify)
    Q_PROPERTY(int Delete READ Delete WRITE setDelete)
    Q_PROPERTY(int OK READ OK WRITE setOK)
    Q_PROPERTY(int Cancel READ Cancel WRITE setCancel)
    Q_PROPERTY(int EnterQuery READ EnterQuery WRITE setEnterQuery)
    Q_PROPERTY(int ExecQuery READ ExecQuery WRITE setExecQuery)
    Q_PROPERTY(int CopyRecord READ CopyRecord WRITE setCopyRecord)
    Q_PROPERTY(int Help READ Help WRITE setHelp)
    Q_PROPERTY(int Close READ Close WRITE setClose)

public:
    explicit THNavHotKey(THCoreNavigator* navigator);

    TShortCut Key(TButtonID id) const { return m_keys[id]; }
    void SetKey(TButtonID id, TShortCut key) { m_keys[id] = key; }
    // Copies the fourteen values of another hot-key object (EConvertError for anything else).
    void Assign(const QObject* source);

    // The default hot key of a button (F1, F9, F10, F11, F3, F4, F5, F6, F7, F8, Shift+F7,
    // Shift+F8, F2, F12 in button order).
    static TShortCut DefaultKey(TButtonID id);

    int First() const { return m_keys[tbbFirst]; }
    void setFirst(int k) { SetKey(tbbFirst, TShortCut(k)); }
    int Prior() const { return m_keys[tbbPrior]; }
    void setPrior(int k) { SetKey(tbbPrior, TShortCut(k)); }
    int Next() const { return m_keys[tbbNext]; }
    void setNext(int k) { SetKey(tbbNext, TShortCut(k)); }
    int Last() const { return m_keys[tbbLast]; }
    void setLast(int k) { SetKey(tbbLast, TShortCut(k)); }
    int Add() const { return m_keys[tbbAdd]; }
    void setAdd(int k) { SetKey(tbbAdd, TShortCut(k)); }
    int Modify() const { return m_keys[tbbModify]; }
    void setModify(int k) { SetKey(tbbModify, TShortCut(k)); }
    int Delete() const { return m_keys[tbbDelete]; }
    void setDelete(int k) { SetKey(tbbDelete, TShortCut(k)); }
    int OK() const { return m_keys[tbbOK]; }
    void setOK(int k) { SetKey(tbbOK, TShortCut(k)); }
    int Cancel() const { return m_keys[tbbCancel]; }
    void setCancel(int k) { SetKey(tbbCancel, TShortCut(k)); }
    int EnterQuery() const { return m_keys[tbbEnterQuery]; }
    void setEnterQuery(int k) { SetKey(tbbEnterQuery, TShortCut(k)); }
    int ExecQuery() const { return m_keys[tbbExecQuery]; }
    void setExecQuery(int k) { SetKey(tbbExecQuery, TShortCut(k)); }
    int CopyRecord() const { return m_keys[tbbCopyRecord]; }
    void setCopyRecord(int k) { SetKey(tbbCopyRecord, TShortCut(k)); }
    int Help() const { return m_keys[tbbHelp]; }
    void setHelp(int k) { SetKey(tbbHelp, TShortCut(k)); }
    int Close() const { return m_keys[tbbClose]; }
    void setClose(int k) { SetKey(tbbClose, TShortCut(k)); }

private:
    std::array<TShortCut, NavButtonCount> m_keys{};
};

// One navigator button: a flat speed button that never takes the focus; the prior and next
// buttons repeat their click while held (first after 400 ms, then every 100 ms).
class THNavButton : public QToolButton {
    Q_OBJECT
public:
    THNavButton(TButtonID id, THCoreNavigator* navigator);
    TButtonID ID() const { return m_id; }
    // The button's own enabled flag (whatever the navigator's state).
    bool OwnEnabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    // Normal and disabled glyph; a null disabled glyph lets Qt grey the normal one.
    void setGlyphs(const QPixmap& normal, const QPixmap& disabled = {});
    void setButtonLayout(TButtonLayout layout);

private:
    TButtonID m_id;
};

class THCoreNavigator : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(QString QueryParam READ QueryParam WRITE setQueryParam)
    Q_PROPERTY(QWidget* ActiveControl READ ActiveControl WRITE setActiveControl)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE setButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE setButtonHeight)
    Q_PROPERTY(bool ControlSize READ ControlSize WRITE setControlSize)
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE setConfirmDelete)
    Q_PROPERTY(bool Flat READ Flat WRITE setFlat)
    Q_PROPERTY(bool HotKeyUse READ HotKeyUse WRITE setHotKeyUse)
    Q_PROPERTY(THNavHotKey* HotKey READ HotKey WRITE setHotKey)
    Q_PROPERTY(TImageList* Images READ Images WRITE setImages)
    Q_PROPERTY(int VisibleButtons READ VisibleButtons WRITE setVisibleButtonsInt)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE setShowCaption)
    Q_PROPERTY(bool ShowHotKey READ ShowHotKey WRITE setShowHotKey)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)

public:
    using TBeforeClick = std::function<void(QObject* sender, TButtonID id, bool& canActive)>;
    using TButtonClick = std::function<void(QObject* sender, TButtonID id)>;
    using TGetQueryParam = std::function<void(QObject* sender, QString& param)>;
    using TDBModeChange = std::function<void(QObject* sender, TDBMode mode)>;
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit THCoreNavigator(QWidget* parent = nullptr);
    ~THCoreNavigator() override;

    // The caption of a button in the table ("輔助", "新增" … "結束").
    static QString ButtonCaption(TButtonID id);
    // Its glyph resource name ("BN_Help" … "BN_Close").
    static QString GlyphResourceName(TButtonID id);

    // Turns a key press into a button click: true when a visible, enabled button bound to the
    // shortcut was clicked (the caller then drops the key). Hidden or disabled buttons are
    // passed over; among several with one hot key the lowest ID wins. Errors of the action go
    // to the application's handler, as those of a mouse click do.
    bool HandleHotKey(quint16 key, TShiftState shift);
    bool HandleHotKey(const QKeyEvent& event);

    // Runs the click of a button exactly as a mouse click would. Errors of the action reach
    // the caller (after the saved enabled states are restored and OnDone fired); the silent
    // abort passes on untouched.
    void ClickButton(TButtonID id);
    THNavButton* GetButton(TButtonID id) const { return m_buttons[id]; }

    // Lines up the visible buttons, the other controls on the bar and the close button.
    void Arrange();
    // The narrowest width at which Arrange keeps everything on one row, and the height AutoSize
    // then gives the bar (what a window needs to show its command bar whole).
    QSize OneRowSize() const;

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    QString QueryParam() const { return m_queryParam; }
    void setQueryParam(const QString& p) { m_queryParam = p; }
    QWidget* ActiveControl() const { return m_activeControl; }
    void setActiveControl(QWidget* w) { m_activeControl = w; }
    QWidget* LastActiveControl() const { return m_lastActiveControl; }
    int ButtonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int w);
    int ButtonHeight() const { return m_buttonHeight; }
    void setButtonHeight(int h);
    bool ControlSize() const { return m_controlSize; }
    void setControlSize(bool on);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    bool Flat() const { return m_flat; }
    void setFlat(bool on);
    bool HotKeyUse() const { return m_hotKeyUse; }
    void setHotKeyUse(bool on) { m_hotKeyUse = on; }
    THNavHotKey* HotKey() const { return m_hotKey; }
    void setHotKey(THNavHotKey* keys) { m_hotKey->Assign(keys); }
    TImageList* Images() const { return m_images; }
    void setImages(TImageList* images);
    TButtonLayout Layout() const { return m_layout; }
    void setLayout(TButtonLayout layout);
    TVisibleButtons VisibleButtons() const { return m_visible; }
    void setVisibleButtons(TVisibleButtons buttons);
    void setVisibleButtonsInt(int buttons) { setVisibleButtons(TVisibleButtons(buttons)); }
    bool ShowCaption() const { return m_showCaption; }
    void setShowCaption(bool on);
    bool ShowHotKey() const { return m_showHotKey; }
    void setShowHotKey(bool on);
    TDBMode DBMode() const { return m_dbMode; }

    // Binds the bar to data (its data source, or a core and the core's data source), or to
    // none; the bar owns the target. The button states are recomputed and, with a user, the
    // role's rights applied.
    void setDataTarget(std::unique_ptr<INavDataTarget> target);
    INavDataTarget* DataTarget() const { return m_target.get(); }
    // The core, when the bar is bound to one (else nullptr).
    INavDataTarget* Core() const {
        return m_target && m_target->HasCore() ? m_target.get() : nullptr;
    }
    // Removes from VisibleButtons what the user's role does not allow; buttons once removed
    // stay removed. Nothing without a core that has a user.
    void ApplyUserRights();
    // The messages of the two questions the data actions ask.
    static QString DeleteQuestion();
    static QString CancelQuestion();

    TColor Color() const { return m_look.color(); }
    void setColor(TColor c) { m_look.setColor(c); }
    TFont* Font() const { return m_look.font(); }
    void setFont(TFont* f) { m_look.setFont(f); }

    // Events, called only when set.
    TDBModeChange OnDBModeChange;
    TBeforeClick BeforeActive;
    TButtonClick AfterActive;
    TButtonClick OnDone;
    TGetQueryParam OnQueryParam;
    // Fired by the before-step with the window's active control as sender (a click on the bar
    // takes no focus, so this stands for that control's exit).
    TNotifyEvent OnExit;

protected:
    // The one place where the enabled states of the buttons (and, with data, the data mode)
    // are worked out. Without a data source only help and close are enabled: help always,
    // close while the navigator is enabled.
    virtual void RefreshButtonStates();
    // Whether the bar is bound to data; the data actions override it.
    virtual bool HasDataSource() const { return m_target != nullptr; }
    // The action of a data button (all but help and close), before-step and after-step
    // included. Without data it only runs the before-step and the after-step.
    virtual void RunDataAction(TButtonID id);

    // Before-step: notes the window's active control and asks BeforeActive; false stops.
    bool DoBeforeActive(TButtonID id);
    // After-step: unless help, the focus goes to ActiveControl when it can take it; then
    // AfterActive fires.
    void DoAfterActive(TButtonID id);
    // Changes the data mode and reports it; entering dmModify disables the move and delete
    // buttons.
    void SetDBMode(TDBMode mode);

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buttonClicked(TButtonID id);
    void placeButtons();
    void buildCaptions();
    void loadGlyphs();
    bool canTakeFocus(const QWidget* w) const;
    void dataChanged();
    void editingChanged();
    void targetChanged(TNavChange change);
    bool runOnTarget(TButtonID id);
    // The steps of runOnTarget that take more than a few lines; false: a question answered no.
    void moveOnTarget(INavDataTarget& t, TButtonID id, bool core);
    bool deleteOnTarget(INavDataTarget& t);
    bool enterQueryOnTarget(INavDataTarget& t);
    void execQueryOnTarget(INavDataTarget& t);
    bool cancelOnTarget(INavDataTarget& t);
    void enable(TButtonID id, bool on);

    std::array<THNavButton*, NavButtonCount> m_buttons{};
    std::array<bool, NavButtonCount> m_savedEnabled{};
    TControlLook m_look;
    THNavHotKey* m_hotKey = nullptr;
    QPointer<TImageList> m_images;
    QPointer<QWidget> m_activeControl;
    QPointer<QWidget> m_lastActiveControl;
    QString m_queryParam;
    std::unique_ptr<INavDataTarget> m_target;
    int m_buttonWidth = 90;
    int m_buttonHeight = 25;
    TVisibleButtons m_visible = nbDefaultVisible;
    TButtonLayout m_layout = blGlyphLeft;
    TDBMode m_dbMode = dmBrowse;
    bool m_autoSize = false;
    bool m_controlSize = false;
    bool m_confirmDelete = true;
    bool m_flat = true;
    bool m_hotKeyUse = true;
    bool m_showCaption = true;
    bool m_showHotKey = false;
    bool m_arranging = false;
};
