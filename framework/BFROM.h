// TfmBase, the base window every framework window inherits: the navigator bar NAV on top, the
// title strip (panProgID, a splitter, the message panel panMsg and the data-mode panel
// panDBMode), the work area panMain where descendants put their pages; the caption from the
// command line, the default style set, read-only mode, key routing through the navigator,
// the shared memory held while the window exists, the WM_SETAP window message and the action
// log's start and end lines.
//
// Construction runs the creation step. Because a descendant's controls do not exist yet while
// the base constructor runs, a descendant builds its controls and then calls AdoptControls(),
// which gives them what the creation step gives the form's controls (the default style set,
// read-only display); then it does its own creation work, skipping it when FormCreated() is
// false (the creation step failed; its error has been shown). AdoptControls() also runs, once,
// when the window handle is first made, for a descendant that did not call it.
#pragma once

#include "framework/QelNav.h"
#include "platform/vcl/VclPanel.h"
#include "platform/vcl/VclSplitter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class TStyleSet;
class TSharedMemory;
class TWindowMessageServer;

class TfmBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool KeepColors READ KeepColors)
    Q_PROPERTY(bool KeepFontSize READ KeepFontSize)
    Q_PROPERTY(QString Param1 READ Param1)
    Q_PROPERTY(QString Param2 READ Param2)
    Q_PROPERTY(QString Param3 READ Param3)
    Q_PROPERTY(QString Param4 READ Param4)
    Q_PROPERTY(QString Param5 READ Param5)
    Q_PROPERTY(QString Param6 READ Param6)
    Q_PROPERTY(QString Param7 READ Param7)
    Q_PROPERTY(QString Param8 READ Param8)

public:
    // The shared memory every base window holds: "Tavilo Execute Program Shared Mem" of 256
    // bytes, the launcher's block (a setting, so that tests can hold their own).
    static constexpr int kSharedMemorySize = 256;
    static QString sharedMemoryName();
    static void setSharedMemoryName(const QString& name);
    // Runs with more command-line parameters than this log, take WM_SETAP and rename the class.
    static constexpr int kQuietParameterCount = 5;

    // parameters[0] is the program's full path, then the command-line parameters in order.
    explicit TfmBase(const QStringList& parameters = programParameters(),
                     QWidget* parent = nullptr);
    ~TfmBase() override;
    // What the window's end must do before the process ends, done now: the end line of the
    // action log, the shared memory and the message socket released. The destructor does none
    // of it again; a program that ends without running destructors calls this first.
    void finishForExit();

    // The program's parameters as the window reads them: the full path first.
    static QStringList programParameters();
    // The first base window created (the application's main window) while it exists.
    static TfmBase* mainForm();
    // The application title (set from Param7 by the first window; the program's name before).
    static QString applicationTitle();
    // Part of the creation step of the first window only, after the application title is set
    // (the application-server set-up: RunServerListStep unless replaced).
    static void setFirstWindowHook(std::function<void(TfmBase&)> hook);

    // --- the frame's children ---
    THCoreNavigator* NAV;
    TPanel* panTitle;
    TPanel* panProgID;
    TSplitter* ZorvSplitter1;
    TPanel* panMsg;
    TPanel* panDBMode;
    TPanel* panMain;
    QTimer* TimerBeDisConn;

    bool KeepColors() const { return m_keepColors; }
    bool KeepFontSize() const { return m_keepFontSize; }
    QString Param1() const { return m_params[0]; }
    QString Param2() const { return m_params[1]; }
    QString Param3() const { return m_params[2]; }
    QString Param4() const { return m_params[3]; }
    QString Param5() const { return m_params[4]; }
    QString Param6() const { return m_params[5]; }
    QString Param7() const { return m_params[6]; }
    QString Param8() const { return m_params[7]; }
    // The full parameter list as given, program path first.
    const QStringList& parameters() const { return m_parameters; }
    int parameterCount() const { return int(m_parameters.size()) - 1; }

    bool readOnlyMode() const;
    // Whether the creation step ran to its end.
    bool FormCreated() const { return m_created; }
    TStyleSet* styleSet() const { return m_styleSet.get(); }
    TSharedMemory* sharedMemory() const { return m_sharedMemory.get(); }
    // The window class name: parameter 6 (cut to 63 characters) in logged runs, else the
    // class's own name. Messages reach the window under it in logged runs only.
    QString windowClassName() const;
    // Whether WM_SETAP can reach this window now.
    bool takesWindowMessages() const;

    // Gives the descendant's controls the default style set and, in read-only mode, the
    // display style (what the creation step does for the controls that exist then).
    void AdoptControls();
    // The same for controls built later under root (a page built when first shown); while
    // query entry is on in read-only mode, those taking part in the query get the query style.
    void AdoptControlsUnder(QObject* root);

    // The window handle, made now if it does not exist yet (trims the log, and in logged
    // runs writes the start line).
    void HandleNeeded();

public slots:
    // Shows the text in the message panel at once (empty clears it); the same text again
    // does nothing. The framework's edits report refused characters here.
    void ShowMsg(const QString& text);
    // Connects or disconnects the data side; nothing to do in this system.
    void SetConnTorF(bool connect);

public:
    // The navigator's data mode.
    TDBMode GetDBMode() const { return NAV->DBMode(); }
    // Writes the data mode into panDBMode ("瀏覽", "新增", "修改", "查詢"; nothing for delete,
    // without a core or with its data closed).
    void ShowDBMode();
    // The disconnection timer's interval (600,000 ms; a setting, so that tests need not wait).
    static int disconnectionInterval();
    static void setDisconnectionInterval(int ms);

protected:
    // For a descendant that keeps its own colours or font size: the creation step then leaves
    // the default styles' colours or sizes alone.
    TfmBase(const QStringList& parameters, bool keepColors, bool keepFontSize, QWidget* parent);

    // Runs once, under the hourglass cursor, at the first activation.
    virtual void FirstActivate() {}
    // Each time the window is shown: the connection display (every connection component of
    // the application adds "　連線AP：" and its server's name to the caption and the title).
    virtual void FormShow();
    // After a reconnection (perhaps to another host): the caption's and the title's server is
    // the one the connection now uses, in the place FormShow put the first one.
    void ShowConnectedServer(QObject* connection);
    // Asked before closing; false refuses. With a core holding unsaved changes the user is
    // asked "資料尚未儲存,確定結束？".
    virtual void FormCloseQuery(bool& canClose);
    // Key routing: the navigator's hot keys come before the focused control. True when taken.
    virtual bool FormKeyDown(QKeyEvent* event);
    virtual void FormKeyUp(QKeyEvent* event) { Q_UNUSED(event); }
    // The navigator's events: progress and results of each action in the message panel, the
    // data mode in panDBMode, the disconnection timer re-armed, a move repeated at the edge
    // of a fetched packet, the query style switched in read-only mode.
    virtual void NAVBeforeActive(TButtonID id, bool& canActive);
    virtual void NAVAfterActive(TButtonID id);
    virtual void NAVDone(TButtonID id);
    virtual void NavDBModeChange(TDBMode mode);
    // The ten-minute disconnection timer.
    virtual void TimerBeDisConnTimer();
    // Registered window messages; WM_SETAP is handled here.
    virtual void WndProc(const QString& message, quint64 wParam, qint64 lParam);
    // Once per window handle, before the start line (the log trim, the class name, the
    // exception handler).
    virtual void CreateParams();
    // One more step of AdoptControls() for a descendant.
    virtual void AdoptControl(QObject* component) { Q_UNUSED(component); }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    void FormCreate();
    void FormActivate();
    void onWindowMessage(const QString& message, quint64 wParam, qint64 lParam);

    QStringList m_parameters;
    std::array<QString, 8> m_params;
    std::unique_ptr<TStyleSet> m_styleSet;
    std::unique_ptr<TSharedMemory> m_sharedMemory;
    bool m_finished = false;
    TWindowMessageServer* m_messages = nullptr;
    QString m_className;
    bool m_keepColors = false;
    bool m_keepFontSize = false;
    bool m_firstActivation = false;
    bool m_showDBMode = false;
    bool m_created = false;
    bool m_adopted = false;
    // Read-only mode: query entry is on (the controls taking part show the query style).
    bool m_queryEntry = false;
    bool m_shownOnce = false;
    WId m_handle = 0;
};
