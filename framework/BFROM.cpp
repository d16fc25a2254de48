/*
 * Gives a program's windows their common frame of navigator, title row, message panel and main
 * panel, and runs their life cycle. The constructor builds the frame and calls FormCreate() for
 * styles and parameters; the first native handle brings AdoptControls() and then CreateParams(),
 * by which time a derived class has added its controls; the first activation calls
 * FirstActivate(). Navigator callbacks drive the messages, the mode display and the idle timer
 * that drops the connection. Event handlers run their steps through guarded(), so that an error
 * ends in HandleException() and not in Qt's event loop. The main form and several settings are
 * shared by all windows.
 */
#include "framework/BFROM.h"
#include "framework/data/DispatchConnection.h"

#include "framework/ActionLog.h"
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/QelStyleSet.h"
#include "framework/QelUtils.h"
#include "framework/ServerListStep.h"
#include "platform/os/ExeInfo.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/WindowMessage.h"
#include "platform/vcl/MaskEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMetaObject>

namespace {

// The QPointer turns null when the main window is destroyed; the next window constructed then
// becomes the main form.
QPointer<TfmBase>& mainFormRef() {
    static QPointer<TfmBase> form;
    return form;
}

QString& sharedMemoryNameSetting() {
    static QString name = QStringLiteral("Tavilo Execute Program Shared Mem");
    return name;
}

// Ten minutes by default. The value is read when a frame is built and again when a navigator
// action ends in browse mode.
int& disconnectionIntervalSetting() {
    static int ms = 600000;
    return ms;
}

// Called by FormCreate() while no main form is set, so for the first window. An empty function put
// in its place skips the step.
std::function<void(TfmBase&)>& firstWindowHook() {
    static std::function<void(TfmBase&)> hook = [](TfmBase& window) {
        RunServerListStep(window, window.Param1(), window.Param3(), window.Param7());
    };
    return hook;
}

constexpr TVisibleButtons kBaseButtons =
    nbButton(tbbAdd) | nbButton(tbbModify) | nbButton(tbbDelete) | nbButton(tbbOK) |
    nbButton(tbbEnterQuery) | nbButton(tbbExecQuery) | nbButton(tbbPrior) | nbButton(tbbNext) |
    nbButton(tbbCancel) | nbButton(tbbClose);
// The base set without Add, Modify, Delete and OK.
constexpr TVisibleButtons kReadOnlyButtons = nbButton(tbbEnterQuery) | nbButton(tbbExecQuery) |
                                             nbButton(tbbPrior) | nbButton(tbbNext) |
                                             nbButton(tbbCancel) | nbButton(tbbClose);

// The wParam values of the WM_SETAP message handled in WndProc(). Other programs send the bare
// numbers, so they must not be renumbered; 2 and 3 act alike.
enum : quint64 { apTerminate = 0, apMinimize = 1, apRestore = 2, apRestoreToo = 3, apRealign = 4 };

// A negative height is the VCL way to give the character height in pixels; a positive one would
// include the internal leading.
void setPanelFont(TPanel* panel, const QString& name, int pixels, TColor color) {
    TFont font;
    font.setName(name);
    font.setHeight(-pixels);
    font.setColor(color);
    panel->setFont(&font);
}

// Every component the window owns, its frame's own controls included.
QList<QObject*> ownedComponents(QObject* form) {
    // findChildren() goes down through all levels, so controls inside nested panels are found too.
    return form->findChildren<QObject*>();
}

// Null for a component that has no style link, so callers must test the result.
TStyleLink* styleLinkOf(QObject* component) {
    return qobject_cast<TStyleLink*>(GetObjectPropByName(component, "StyleLink"));
}

// inherits() compares class names along the whole chain, so classes derived from these two are
// exempt as well.
bool keepsItsStyleInReadOnly(const QObject* component) {
    return component->inherits("THDBCtrlGrid") || component->inherits("THLabel");
}

// Data-aware edits that are not set to Chinese entry call up no named input method.
void clearImeName(QObject* component) {
    if (!component->inherits("THDBEdit") && !component->inherits("THCoreDBDateEdit")) return;
    if (auto* edit = qobject_cast<TCustomMaskEdit*>(component);
        edit && edit->ImeMode() != imChinese)
        edit->setImeName(QString());
}

// The query-condition operation "soIgnore" of a control's SQLScript.
constexpr int kSoIgnore = 2;

// A control without an SQLScript object, or with an Operation that cannot be read as a number,
// takes no part.
bool takesPartInQuery(const QObject* component) {
    const QObject* script = GetObjectPropByName(component, "SQLScript");
    if (!script) return false;
    bool ok = false;
    const int op = script->property("Operation").toInt(&ok);
    return ok && op != kSoIgnore;
}

}  // namespace

TfmBase::TfmBase(const QStringList& parameters, QWidget* parent)
    : TfmBase(parameters, false, false, parent) {}

// The two flags keep FormCreate() from setting the standard colours and the font size of the
// styles.
TfmBase::TfmBase(const QStringList& parameters, bool keepColors, bool keepFontSize, QWidget* parent)
    : QWidget(parent),
      m_parameters(parameters),
      m_keepColors(keepColors),
      m_keepFontSize(keepFontSize) {
    // Entry 0 must be the program's path, because Param1() and its fellows are counted from entry
    // 1.
    if (m_parameters.isEmpty()) m_parameters.append(exeinfo::programPath());
    buildFrame();
    // An error in FormCreate() does not leave the constructor; it is shown or logged and m_created
    // stays false. The derived part of the object does not exist yet during this call.
    m_created = guarded(this, [this] { FormCreate(); });
    // Set only after FormCreate(), which recognises the first window by the main form still being
    // unset.
    if (!mainFormRef()) mainFormRef() = this;
    // Key events go to the focused control first, so the filter sits on the application to see
    // them before any control does.
    qApp->installEventFilter(this);
}

TfmBase::~TfmBase() {
    // Removed first, so that no key event reaches a half-destroyed form.
    qApp->removeEventFilter(this);
    finishForExit();
    // FormDestroy: only what the creation step made exists to be freed.
    m_styleSet.reset();
}

// May be called before the destructor, which calls it again; the flag makes the end line appear
// once. That line has the same condition as the start line in CreateParams(), more than 5
// parameters, so the two go together.
void TfmBase::finishForExit() {
    if (m_finished) return;
    m_finished = true;
    if (parameterCount() > kQuietParameterCount) WriteActionLog(actionlog::endText());
    m_sharedMemory.reset();
    if (m_messages) m_messages->close();
}

// The first argument is whatever the program was called by, so it is replaced by the full path
// that the log and the parameter list expect.
QStringList TfmBase::programParameters() {
    QStringList args = QCoreApplication::arguments();
    if (args.isEmpty())
        args.append(exeinfo::programPath());
    else
        args[0] = exeinfo::programPath();
    return args;
}

QString TfmBase::sharedMemoryName() {
    return sharedMemoryNameSetting();
}
// FormCreate() reads the name, so a change reaches only windows constructed afterwards.
void TfmBase::setSharedMemoryName(const QString& name) {
    sharedMemoryNameSetting() = name;
}

// Null before the first window is constructed and after the main one is destroyed.
TfmBase* TfmBase::mainForm() {
    return mainFormRef();
}
QString TfmBase::applicationTitle() {
    return MessageService::applicationTitle();
}
// Must be set before the first window is constructed, since the hook runs inside that constructor.
void TfmBase::setFirstWindowHook(std::function<void(TfmBase&)> hook) {
    firstWindowHook() = std::move(hook);
}

void TfmBase::buildFrame() {
    setObjectName(QStringLiteral("fmBase"));
    setWindowTitle(QStringLiteral("fmBase"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vcl::toQColor(vcl::clBtnFace));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont systemFont(QStringLiteral("System"));
    systemFont.setPixelSize(16);
    setFont(systemFont);
    // Panels aligned to the top stack in the order they are added, the navigator above the title
    // row; panMain takes the rest of the window.
    auto* layout = new TAlignLayout(this);

    NAV = new THCoreNavigator(this);
    NAV->setObjectName(QStringLiteral("NAV"));
    NAV->resize(NAV->width(), 51);
    {
        TFont navFont;
        navFont.setName(QStringLiteral("新細明體"));
        navFont.setHeight(-16);
        NAV->setFont(&navFont);
    }
    NAV->setButtonWidth(112);
    NAV->setButtonHeight(25);
    NAV->setShowHotKey(true);
    NAV->setVisibleButtons(kBaseButtons);
    // The form's hot keys are the navigator's defaults (F1 to F12, Shift+F7 and Shift+F8).
    for (int i = 0; i < NavButtonCount; ++i)
        NAV->HotKey()->SetKey(TButtonID(i), THNavHotKey::DefaultKey(TButtonID(i)));
    NAV->setAutoSize(true);
    // The navigator reports each stage of a button press through these callbacks; the sender is
    // dropped, as there is a single navigator.
    NAV->BeforeActive = [this](QObject*, TButtonID id, bool& can) { NAVBeforeActive(id, can); };
    NAV->AfterActive = [this](QObject*, TButtonID id) { NAVAfterActive(id); };
    NAV->OnDone = [this](QObject*, TButtonID id) { NAVDone(id); };
    NAV->OnDBModeChange = [this](QObject*, TDBMode mode) { NavDBModeChange(mode); };
    layout->addWidget(NAV, alTop);

    panTitle = new TPanel(this);
    panTitle->setObjectName(QStringLiteral("panTitle"));
    panTitle->resize(panTitle->width(), 22);
    panTitle->setBevelOuter(bvNone);
    layout->addWidget(panTitle, alTop);

    panProgID = new TPanel(panTitle);
    panProgID->setObjectName(QStringLiteral("panProgID"));
    panProgID->resize(129, panProgID->height());
    panProgID->setBevelOuter(bvLowered);
    setPanelFont(panProgID, QStringLiteral("新細明體"), 19, vcl::clBlue);

    ZorvSplitter1 = new TSplitter(panProgID, panTitle);
    ZorvSplitter1->setObjectName(QStringLiteral("ZorvSplitter1"));

    panMsg = new TPanel(panTitle);
    panMsg->setObjectName(QStringLiteral("panMsg"));
    panMsg->setAlignment(taLeftJustify);
    panMsg->setBevelOuter(bvLowered);
    setPanelFont(panMsg, QStringLiteral("新細明體"), 19, vcl::clMaroon);

    panDBMode = new TPanel(panTitle);
    panDBMode->setObjectName(QStringLiteral("panDBMode"));
    panDBMode->resize(76, panDBMode->height());
    panDBMode->setBevelInner(bvLowered);
    panDBMode->setBevelOuter(bvNone);
    panDBMode->setCaption(QStringLiteral("瀏覽"));
    setPanelFont(panDBMode, QStringLiteral("新細明體"), 19, vcl::clMaroon);

    // The splitter is added straight after panProgID so that it lies at that panel's right edge,
    // and panMsg fills what the others leave.
    TAlignLayout* title = panTitle->alignLayout();
    title->addWidget(panProgID, alLeft);
    title->addWidget(ZorvSplitter1, alLeft);
    title->addWidget(panDBMode, alRight);
    title->addWidget(panMsg, alClient);

    panMain = new TPanel(this);
    panMain->setObjectName(QStringLiteral("panMain"));
    panMain->setBevelInner(bvLowered);
    panMain->setBorderWidth(1);
    panMain->setBorderStyle(bsSingle);
    setPanelFont(panMain, QStringLiteral("細明體"), 19, vcl::clWindowText);
    layout->addWidget(panMain, alClient);

    TimerBeDisConn = new QTimer(this);
    TimerBeDisConn->setObjectName(QStringLiteral("TimerBeDisConn"));
    TimerBeDisConn->setInterval(disconnectionInterval());
    // An exception must not pass through Qt's signal delivery, so the slot body is guarded.
    connect(TimerBeDisConn, &QTimer::timeout, this,
            [this] { guarded(this, [this] { TimerBeDisConnTimer(); }); });
    // Counting starts with the frame, so a window in which no button is ever pressed also reaches
    // the timeout.
    TimerBeDisConn->start();
}

// The order matters: the style set must exist before links are tied to it, and the parameters must
// be stored before the title and the read-only test use them.
void TfmBase::FormCreate() {
    m_sharedMemory = std::make_unique<TSharedMemory>(sharedMemoryName(), kSharedMemorySize);

    m_styleSet = std::make_unique<TStyleSet>();
    TStyleSet& set = *m_styleSet;
    TStyleCont* const styles[] = {set.Display(), set.MustKeyin(), set.None(),
                                  set.InQuery(), set.Code(),      set.Ignore()};
    for (TStyleCont* s : styles) s->Font()->setName(QStringLiteral("細明體"));
    if (!m_keepColors) {
        set.Display()->setColor(vcl::clInfoBk);
        set.InQuery()->setColor(vcl::clYellow);
        set.MustKeyin()->setColor(vcl::clAqua);
        set.Code()->setColor(vcl::clLime);
        set.None()->setColor(vcl::clWindow);
        set.Ignore()->setColor(vcl::clBtnFace);
    }
    if (!m_keepFontSize)
        for (TStyleCont* s : styles) s->Font()->setSize(14);

    m_firstActivation = true;
    m_showDBMode = true;

    // A link that already has a style set keeps it. Only the frame's own controls exist at this
    // point; those of a derived class are reached by AdoptControls().
    for (QObject* c : ownedComponents(this))
        if (TStyleLink* link = styleLinkOf(c); link && !link->StyleSet()) link->setStyleSet(&set);

    // Shifts the list by one: m_params[0] holds parameter 1 and m_params[7] parameter 8. With only
    // four entries in the list, m_params[3] to m_params[7] become empty texts.
    for (int i = 0; i < 8; ++i) m_params[i] = m_parameters.value(i + 1);

    setWindowTitle(Param6() + QLatin1Char(' ') + Param7() + QStringLiteral("      作業人員：") +
                   Param3() + QStringLiteral(" 程式日期版本：") + exeinfo::GetExeDate());

    if (readOnlyMode()) {
        NAV->setVisibleButtons(kReadOnlyButtons);
        for (QObject* c : ownedComponents(this))
            if (TStyleLink* link = styleLinkOf(c); link && !keepsItsStyleInReadOnly(c))
                link->setControlType(ctDisplay);
    }

    for (QObject* c : ownedComponents(this)) clearImeName(c);

    // True only while the first window is being constructed; later windows leave the application
    // title and the hook alone.
    if (!mainFormRef()) {
        if (!Param7().isEmpty()) MessageService::setApplicationTitle(Param7());
        if (const auto& hook = firstWindowHook()) hook(*this);
    }
}

// The flag keeps event() from adopting a second time when a window has already called this itself.
void TfmBase::AdoptControls() {
    m_adopted = true;
    AdoptControlsUnder(this);
}

// Also serves controls built later under some container. The root itself is not treated, only what
// lies below it.
void TfmBase::AdoptControlsUnder(QObject* root) {
    for (QObject* c : root->findChildren<QObject*>()) {
        TStyleLink* link = styleLinkOf(c);
        // The style set can be null here if FormCreate() failed before making it.
        if (link && !link->StyleSet() && m_styleSet) link->setStyleSet(m_styleSet.get());
        // In read-only mode a control built while query entry is on takes the query style, as
        // the controls that existed when it began did.
        if (link && readOnlyMode() && !keepsItsStyleInReadOnly(c))
            link->setControlType(m_queryEntry && takesPartInQuery(c) ? ctInQuery : ctDisplay);
        clearImeName(c);
        // Called for each component found, with or without a style link.
        AdoptControl(c);
    }
}

// Looks at the last character only and in capitals: "1R" is read-only, while "1r" and an empty
// parameter are not.
bool TfmBase::readOnlyMode() const {
    return Param8().endsWith(QLatin1Char('R'));
}

// The name from parameter 6 once CreateParams() has stored one, else the Qt class name.
QString TfmBase::windowClassName() const {
    return m_className.isEmpty() ? QString::fromLatin1(metaObject()->className()) : m_className;
}

bool TfmBase::takesWindowMessages() const {
    return m_messages && m_messages->isListening();
}

// winId() creates the native window if there is none, which leads through event() to
// AdoptControls() and CreateParams() without the window being shown.
void TfmBase::HandleNeeded() {
    winId();
}

void TfmBase::ShowMsg(const QString& text) {
    if (panMsg->Caption() == text) return;
    panMsg->setCaption(text);
    // Shown at once, so that it is seen during a long operation.
    panMsg->repaint();
}

// Does nothing here. It is called with true before a navigator action and with false when the idle
// time has run out.
void TfmBase::SetConnTorF(bool) {}

// Stopping makes the timer fire once per idle period; NAVAfterActive() may start it again.
void TfmBase::TimerBeDisConnTimer() {
    TimerBeDisConn->stop();
    SetConnTorF(false);
}

// Runs for each new native handle. The log is trimmed in every run, before the start line is
// added; the rest is for runs with more than 5 parameters.
void TfmBase::CreateParams() {
    TrimActionLog();
    if (parameterCount() <= kQuietParameterCount) return;
    // An empty parameter 6 names no class; the window keeps its own.
    m_className = winmsg::windowClassName(Param6());
    // A server that is already listening is kept when the handle changes.
    if (!m_className.isEmpty() && !takesWindowMessages()) {
        if (!m_messages) {
            m_messages = new TWindowMessageServer(this);
            connect(m_messages, &TWindowMessageServer::messageReceived, this,
                    &TfmBase::onWindowMessage);
        }
        // A name already held (the program's other base window) stays with its holder.
        m_messages->listen(m_className);
    }
    // Applies to the whole program, not to this window alone. The function captures nothing, so it
    // stays valid after the window is gone.
    SetOnException([](const QObject* sender, const std::exception& e) { AppException(sender, e); });
    WriteActionLog(actionlog::startText(m_parameters));
}

void TfmBase::onWindowMessage(const QString& message, quint64 wParam, qint64 lParam) {
    guarded(this, [&] { WndProc(message, wParam, lParam); });
}

void TfmBase::WndProc(const QString& message, quint64 wParam, qint64) {
    if (message != QLatin1String("WM_SETAP")) return;
    switch (wParam) {
        case apTerminate: {
            // The program ends the way every close ends it: through the main window's close,
            // so that its close steps run. A close the window refuses keeps the program going.
            QPointer<TfmBase> main = mainForm() ? mainForm() : this;
            // quit() is called as well, because other windows still open would otherwise keep the
            // event loop running.
            if (main->close()) QCoreApplication::quit();
            break;
        }
        case apMinimize:
            // The minimised bit is added to the state, so a maximised window is still maximised
            // when it comes back.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
            break;
        case apRestore:
        case apRestoreToo:
            // Only the minimised bit is cleared, and windows that are hidden or not minimised are
            // left alone.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && (w->windowState() & Qt::WindowMinimized))
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            break;
        case apRealign:
            if (layout()) layout()->activate();
            for (QWidget* w : findChildren<QWidget*>())
                if (w->inherits("TDBCtrlGrid")) w->repaint();
            break;
        default:
            break;
    }
}

// Returns whether the navigator used the key; eventFilter() then keeps it from the focused
// control.
bool TfmBase::FormKeyDown(QKeyEvent* event) {
    return NAV->HandleHotKey(*event);
}

void TfmBase::FormActivate() {
    if (!m_firstActivation) return;
    // Cleared before the work, so that a box opened by FirstActivate(), whose closing activates
    // the window again, does not start it a second time.
    m_firstActivation = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor comes back also when FirstActivate fails.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    FirstActivate();
}

bool TfmBase::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WinIdChange:
            // internalWinId() only reads the handle, where winId() would create one. A zero
            // handle, as when the window is torn down, and an unchanged one are passed over.
            if (internalWinId() && internalWinId() != m_handle) {
                m_handle = internalWinId();
                // Controls are adopted before the steps of CreateParams(), and once only, even
                // when the handle is made anew.
                if (!m_adopted) AdoptControls();
                guarded(this, [this] { CreateParams(); });
            }
            break;
        case QEvent::WindowActivate:
            guarded(this, [this] { FormActivate(); });
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool TfmBase::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // Key events travel from the focused control up to its window; the form looks at each once,
    // when it reaches its first receiver inside this window.
    QWidget* focus = QApplication::focusWidget();
    QWidget* first = focus ? focus : this;
    // Each base window has its own filter on the application, so keys meant for another window are
    // left to that one.
    if (watched != first || first->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        guarded(this, [&] { FormKeyUp(key); });
        return false;
    }
    bool taken = false;
    // A key whose handler failed counts as used, so that the focused control does not act on it
    // after the error.
    if (!guarded(this, [&] { taken = FormKeyDown(key); })) taken = true;
    if (taken) key->accept();
    return taken;
}

void TfmBase::setVisible(bool visible) {
    // Opens maximised, unless the window state was set before; set only now, because setting
    // it makes the window handle, which belongs to the first showing.
    if (visible && !m_shownOnce && isWindow() && windowState() == Qt::WindowNoState)
        setWindowState(Qt::WindowMaximized);
    // Later showings keep whatever state the user has given the window.
    if (visible) m_shownOnce = true;
    QWidget::setVisible(visible);
}

void TfmBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and do not run FormShow() again.
    if (!event->spontaneous()) guarded(this, [this] { FormShow(); });
}

void TfmBase::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // An error during the question counts as a refusal: the window stays open, whatever canClose
    // was by then.
    if (!guarded(this, [&] { FormCloseQuery(canClose); })) canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// --- data handlers ---

int TfmBase::disconnectionInterval() {
    return disconnectionIntervalSetting();
}
// A countdown already running keeps its old length.
void TfmBase::setDisconnectionInterval(int ms) {
    disconnectionIntervalSetting() = ms;
}

namespace {

// The server's name: the connected application server's GetServerName, else one the connection
// answers by late binding. Throws when neither answers.
QString serverNameOf(QObject* connection) {
    // An empty name from the application server is no answer, and the search goes on below.
    if (auto* c = qobject_cast<TDispatchConnection*>(connection); c && c->AppServer()) {
        const QString name = c->AppServer()->GetServerName();
        if (!name.isEmpty()) return name;
    }
    for (QObject* target : {connection, GetObjectPropByName(connection, "AppServer")}) {
        // Asking the meta-object first avoids calling a method the object does not offer.
        if (!target || target->metaObject()->indexOfMethod("GetServerName()") < 0) continue;
        QString name;
        // A direct call runs in this thread, so the name is filled in when invokeMethod() returns.
        if (QMetaObject::invokeMethod(target, "GetServerName", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, name)))
            return name;
    }
    // Callers catch this and show the connection's ComputerName property instead.
    throw EQelError(QStringLiteral("GetServerName"));
}

// Also the mark by which ShowConnectedServer() finds the old server name in the title, so all
// places must use this one text.
const QString& connectionLabel() {
    static const QString label = QStringLiteral("　連線AP：");
    return label;
}

}  // namespace

void TfmBase::FormShow() {
    QList<QObject*> components;
    for (QWidget* w : QApplication::topLevelWidgets()) components += w->findChildren<QObject*>();
    components += qApp->findChildren<QObject*>();
    QList<QObject*> seen;
    for (QObject* c : components) {
        // A connection can turn up both below a window and below the application; seen keeps it
        // from being shown twice.
        if (!c->inherits("THMIDASConnection") || seen.contains(c)) continue;
        seen.append(c);
        // Read anew for each connection, so with two of them the title names both, while the
        // application title names the last. The catch branch builds on this copy too, so a partly
        // made change is overwritten.
        const QString caption = windowTitle();
        try {
            setWindowTitle(caption + connectionLabel() + serverNameOf(c));
            MessageService::setApplicationTitle(Param7() + QStringLiteral(" AP:") +
                                                serverNameOf(c));
        } catch (...) {
            const QString computer = c->property("ComputerName").toString();
            setWindowTitle(caption + connectionLabel() + computer);
            MessageService::setApplicationTitle(Param7() + QStringLiteral(" AP:") + computer);
        }
    }
}

void TfmBase::ShowConnectedServer(QObject* connection) {
    QString caption = windowTitle();
    // Everything from the label on is replaced: a title ending in the label and S1 ends in the
    // label and S2 afterwards. Without a label the title stays whole and the new one is appended.
    const qsizetype at = caption.indexOf(connectionLabel());
    if (at >= 0) caption.truncate(at);
    QString server;
    try {
        server = serverNameOf(connection);
    } catch (...) {
        server = connection->property("ComputerName").toString();
    }
    setWindowTitle(caption + connectionLabel() + server);
    MessageService::setApplicationTitle(Param7() + QStringLiteral(" AP:") + server);
}

// Only an explicit No keeps the window open; without a data target or pending changes nothing is
// asked.
void TfmBase::FormCloseQuery(bool& canClose) {
    INavDataTarget* core = NAV->Core();
    if (!core || !core->HasPendingChanges()) return;
    if (ConfirmMsg(QStringLiteral("資料尚未儲存,確定結束？"), mbYesNo) == mrNo) canClose = false;
}

// The idle timer is stopped so that the connection is not dropped in the middle of the action. The
// flag is left untouched, so no button is refused here.
void TfmBase::NAVBeforeActive(TButtonID id, bool&) {
    TimerBeDisConn->stop();
    SetConnTorF(true);
    if (id == tbbOK) ShowMsg(QStringLiteral("資料儲存中"));
    if (id == tbbExecQuery) ShowMsg(QStringLiteral("資料查詢中"));
}

void TfmBase::NAVAfterActive(TButtonID id) {
    INavDataTarget* core = NAV->Core();
    switch (id) {
        // Changes still pending after OK mean that the save did not go through.
        case tbbOK:
            if (core)
                ShowMsg(core->HasPendingChanges() ? QStringLiteral("資料儲存失敗")
                                                  : QStringLiteral("資料儲存完成"));
            break;
        case tbbEnterQuery:
            ShowMsg(QStringLiteral("請輸入查詢欄位資料"));
            break;
        // Being at the beginning and at the end at once means that the result holds no record.
        case tbbExecQuery:
            if (core)
                ShowMsg(core->IsBOF() && core->IsEOF() ? QStringLiteral("查詢無符合條件資料!")
                                                       : QStringLiteral("查詢結果如下"));
            break;
        case tbbPrior:
        case tbbNext:
        case tbbCancel:
            ShowMsg(QString());
            break;
        default:
            break;
    }
    // The countdown starts again only in browse mode and when parameter 6 contains RP or MC.
    // During adding, modifying or query entry the timer stays stopped, so the connection is not
    // dropped while the user types.
    TimerBeDisConn->stop();
    if (GetDBMode() == dmBrowse) {
        TimerBeDisConn->setInterval(disconnectionInterval());
        if (Param6().contains(QLatin1String("RP")) || Param6().contains(QLatin1String("MC")))
            TimerBeDisConn->start();
    }
}

void TfmBase::NAVDone(TButtonID id) {
    INavDataTarget* core = NAV->Core();
    switch (id) {
        // On reaching record 1, Prior is pressed once more as long as the button is still enabled;
        // that test is what ends the repetition.
        case tbbPrior:
            if (core && core->RecNo() == 1 && NAV->GetButton(tbbPrior)->OwnEnabled())
                NAV->ClickButton(tbbPrior);
            break;
        case tbbNext:
            // At the last loaded record more are fetched first. If 50 of 50 becomes 50 of 80,
            // nothing more happens; if it stays 50 of 50, Next is pressed again.
            if (core && core->RecNo() == core->RecordCount()) {
                core->FetchNextPacket();
                if (core->RecNo() == core->RecordCount()) NAV->ClickButton(tbbNext);
            }
            break;
        case tbbEnterQuery:
            if (!readOnlyMode()) break;
            // Remembered so that AdoptControlsUnder() gives controls built during query entry the
            // query style as well.
            m_queryEntry = true;
            for (QObject* c : ownedComponents(this))
                if (TStyleLink* link = styleLinkOf(c);
                    link && takesPartInQuery(c) && !keepsItsStyleInReadOnly(c))
                    link->setControlType(ctInQuery);
            break;
        // Running or cancelling the query ends query entry, and the controls go back to the
        // display style.
        case tbbExecQuery:
        case tbbCancel:
            if (!readOnlyMode()) break;
            m_queryEntry = false;
            for (QObject* c : ownedComponents(this))
                if (TStyleLink* link = styleLinkOf(c); link && !keepsItsStyleInReadOnly(c))
                    link->setControlType(ctDisplay);
            break;
        default:
            break;
    }
}

void TfmBase::NavDBModeChange(TDBMode mode) {
    if (m_showDBMode) ShowDBMode();
    if (mode == dmBrowse) ShowMsg(QString());
    if (mode == dmAdd) ShowMsg(QStringLiteral("請輸入新增的資料"));
    if (mode == dmModify) ShowMsg(QStringLiteral("請輸入修改的資料"));
}

void TfmBase::ShowDBMode() {
    // Indexed by the value of GetDBMode(), so the texts must stay in the order of that
    // enumeration; the fourth is left empty.
    static const char16_t* const kModes[] = {u"瀏覽", u"新增", u"修改", u"", u"查詢"};
    INavDataTarget* core = NAV->Core();
    QString text;
    // Without an open data target the caption is cleared, so the panel shows no mode.
    if (core && core->Active()) text = QString::fromUtf16(kModes[GetDBMode()]);
    panDBMode->setCaption(text);
}
