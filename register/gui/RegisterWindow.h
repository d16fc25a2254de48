// The clerks' register window: a base form whose navigator drives a master data core over
// the registered applications (the received file's fields shown read-only, the status and
// remark editable), with the factories and the series models in control grids over detail
// cores kept on the master's record. Query entry takes the business number, a company-name
// prefix, the kind, the status and the received date from / to. Beside the navigator: import
// application files, print the selected application (preview or PDF), export it as an
// application file, and the instructions.
#pragma once

#include "framework/BFROM.h"
#include "framework/data/QelHRCore.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "register/gui/RegisterMasterCore.h"

#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace rpt {
class ApplicationRecord;
class PrintController;
}  // namespace rpt

namespace rpt::reg {

class HitList;
class RegisterSession;
class TSummaryPage;

class TfmRegister : public TfmBase {
    Q_OBJECT
public:
    TfmRegister(RegisterSession& session, const QStringList& parameters = programParameters());
    ~TfmRegister() override;

    // Connects and opens the cores; failures are shown and the window stays usable.
    bool open();

    // The register number of the current application, 0 when none.
    qint64 currentNumber() const;

    // The commands beside the navigator.
    void importFiles();
    void printSelected();
    void pdfSelected();
    void exportSelected();
    void showInstructions();
    // The summary page (統計), a page beside the application and the list of hits; its figures
    // are read when it is first shown.
    void showSummary();
    TSummaryPage* summaryPage();
    // Runs the query for applications received in [from, to] (YYYMMDD, empty: no bound), of
    // the status and the clerk when given: what a bar of the summary page stands for. False
    // (with a message) while an application is being changed.
    bool queryApplications(const QString& from, const QString& to, const QString& status,
                           const QString& clerk);
    // The headless part of the commands (also for tests): the files imported one by one,
    // progress in the message panel; a summary line as the result.
    QString importPaths(const QStringList& paths);
    bool writePdf(const QString& path, QString* error);
    // The title of the printed application of that register number.
    static QString applicationTitle(qint64 number);
    bool exportTo(const QString& path, QString* error);

    // The dialogs the commands ask; tests put their own answers in place.
    static std::function<QStringList(QWidget*)> chooseImportFiles;
    static std::function<QString(QWidget*, const QString& proposed)> chooseExportFile;
    static std::function<QString(QWidget*, const QString& proposed)> choosePdfFile;

    RegisterSession& session;
    THMIDASConnection connection;
    RegisterMasterCore master;
    THrCore factories, series, codes, reports, certificates, history;

    THDBEdit* edNumber;
    THCoreDBDateEdit* edReceived;
    THCoreDBDateEdit* edReceivedTo;
    THDBEdit* edKind;
    THDBEdit* edRegno;
    THDBEdit* edCompany;
    THDBEdit* edCName;
    THDBEdit* edStatus;
    THDBEdit* edClerk;
    THDBEdit* edRemark;
    QLabel* lbReceivedTo;
    QLabel* lbKindName;  // the kind's caption beside its code
    THDBCtrlGrid* gridFactories;
    THDBCtrlGrid* gridSeries;
    // The classification codes, test reports and certificates, a page each.
    QTabWidget* pages;
    THDBCtrlGrid* gridCodes;
    THDBCtrlGrid* gridReports;
    THDBCtrlGrid* gridCertificates;
    THDBCtrlGrid* gridHistory;  // the application's status history
    QPushButton* btnImport;
    QPushButton* btnPrint;
    QPushButton* btnPdf;
    QPushButton* btnExport;
    QPushButton* btnHelp;
    // The pages of the application and of the query's hits.
    QTabWidget* mainPages() const { return mainPages_; }
    HitList* hitList() const { return hitList_; }
    // The button beside the status field that opens its list.
    QWidget* statusListButton() const { return statusDrop_; }
    // Shows the application of the register number (a row chosen in the list of hits).
    void showApplication(qint64 number);
    // Shows the summary page (統計).
    QPushButton* btnSummary;

    PrintController* printer() const { return printer_.get(); }

    // Paging through the whole register holds about this many records at most (twice it at
    // the peak): records far behind the current one are let go and read again when the clerk
    // comes back to them. A setting, so that tests need few records.
    static void setWindowRows(int rows) { windowRowsSetting() = rows; }
    // The applications read in one packet. On a server each packet is a round trip, which costs
    // as much as some fifty rows: larger packets there, so that reading on through many hits
    // does not spend most of its time waiting.
    static int packetRows(bool onServer) { return onServer ? 500 : 50; }
    // The lowest register number held while browsing the whole register (0: from the first).
    qint64 lowBound() const { return lowBound_; }

    // The title of the window's boxes: the program's name (not the server's address).
    static QString programTitle();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void NavDBModeChange(TDBMode mode) override;
    void NAVAfterActive(TButtonID id) override;
    void NAVDone(TButtonID id) override;
    // Before each action: a connection the server ended is made again (see ensureConnected).
    void NAVBeforeActive(TButtonID id, bool& canActive) override;

public:
    // Whether the connection still answers; when not, a new one is made, the application the
    // clerk stands on is read again and what was typed into it is put back. False (with a
    // message, nothing changed) when no connection can be made.
    bool ensureConnected();
    QString reconnectedText();

protected:
    bool connectionAlive();
    static int& windowRowsSetting();
    // Whether the window shows the whole register (no query conditions) and is not editing.
    bool browsingAll() const;
    bool steady() const;
    // Reads the register again from the number low on, standing on standOn (0: the first).
    bool rebase(qint64 low, qint64 standOn);
    bool slideBefore(TButtonID id);
    void slideAfter(TButtonID id);
    // The values of the current application that differ from those read from the register.
    QList<QPair<QString, QVariant>> typedValues() const;
    // Reads the applications again (through a new connection when asked), stands on the
    // number, and puts the typed values back into it when given.
    bool reread(qint64 number, bool reconnect, const QList<QPair<QString, QVariant>>* typed);

private:
    // The steps of the window's making, in their order: the connection, the cores over the
    // register's tables, the commands beside the navigator, the application's fields (from the
    // top given, each returning where the next part starts), its lists and their pages.
    void setUpConnection();
    void setUpCores();
    void buildCommandBar();
    int buildRecordFields(int top);
    int buildListGrids(int top);
    void buildDetailPages(int top);
    THDBEdit* edit(THrCore* core, QWidget* parent, const QString& field, QRect at, int length);
    THCoreDBDateEdit* dateEdit(THrCore* core, QWidget* parent, const QString& field, QRect at);
    THDBCtrlGrid* ctrlGrid(QWidget* parent, int rows);
    QLabel* label(const QString& text, QRect at, QWidget* parent = nullptr);
    // The received file's fields are read-only except while a query is typed.
    void lockFileFields(bool locked);
    void followMaster();
    void followPage();
    THrCore* pageCore();
    // The record of the current application read from the register; false with *error.
    bool loadCurrent(rpt::ApplicationRecord& record, QString* error);
    void refreshCommands();
    // After the register refused a save (another clerk's change came first): the record stays
    // in modify mode and the message panel says what OK and Cancel now do.
    void showRefusedState();
    // Tab reaches the commands beside the navigator after the fields.
    void orderTabs();
    void attachStatusList();
    void openStatusList();
    void chooseStatus(const QString& status);
    void buildMainPages();
    bool hitsShown() const;
    // The list of hits reads the query anew when it has changed, and selects the application
    // shown.
    void followHits();
    void markHitsStale();
    void fitNavigator();
    // The caption names the server now connected to.
    void showServer();

    std::unique_ptr<PrintController> printer_;
    std::unique_ptr<rpt::ApplicationRecord> printRecord_;
    bool m_refused = false;
    qint64 pageNumber_ = 0;
    QString baseSql_;
    qint64 lowBound_ = 0;
    int pageIndex_ = -1;
    TSummaryPage* summary_ = nullptr;
    bool summaryRead_ = false;
    QWidget* commandBar_ = nullptr;
    QTabWidget* mainPages_ = nullptr;
    HitList* hitList_ = nullptr;
    QWidget* statusDrop_ = nullptr;
    bool hitsStale_ = true;
};

}  // namespace rpt::reg
