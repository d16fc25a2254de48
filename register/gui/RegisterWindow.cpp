#include "register/gui/RegisterWindow.h"

#include "app/core/ApplicationFile.h"
#include "app/core/CompletenessCheck.h"
#include "app/core/RecordTables.h"
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/data/QelUSER.h"
#include "framework/data/controls/CoreNavTarget.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TParams.h"
#include "platform/data/SqlEngine.h"
#include "register/RecordRows.h"
#include "register/RegisterHaMessages.h"
#include "register/RegisterImport.h"
#include "register/RegisterMessages.h"
#include "register/RegisterStatus.h"
#include "register/RegisterTables.h"
#include "register/RegisterSchema.h"
#include "register/gui/HitList.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterSummaryPage.h"
#include "reports/CompositePrintout.h"
#include "reports/PrintController.h"

#include <QApplication>
#include <QMenu>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <optional>

namespace rpt::reg {
namespace {

// lockFileFields makes these master fields read-only. The columns status and remark are selected
// too but are absent here, which is what leaves them editable, so a new column that clerks must
// not change has to be added to this list as well as to baseSql_.
const char* const kFileFields[] = {"received_roc", "recv_to", "kind",  "regno",
                                   "company",      "cname",   "clerk", "regnum"};

// Passes the query behaviour of a control as Qt properties, looked up by name at run time. A
// misspelt property name would compile and merely create a dynamic property, so the two strings
// must match what the script object reads. A null script is ignored.
void setCommand(QObject* script, TSQLComm command, TSQLOperation op = soAND) {
    if (!script) return;
    script->setProperty("Command", int(command));
    script->setProperty("Operation", int(op));
}

// The navigator's ends are the data set's: on the first application held (with none let go
// before it) Prior and First are off, on the last one of the hits Next and Last.
class RegisterNavTarget : public TCoreNavTarget {
public:
    RegisterNavTarget(THrCore* core, const qint64* lowBound)
        : TCoreNavTarget(core), core_(core), lowBound_(lowBound) {}
    bool AtFirst() const override {
        if (IsBOF()) return true;
        TDataSet* d = core_->DataSet();
        return d->State() == dsBrowse && *lowBound_ == 0 && d->RecNo() <= 1;
    }
    bool AtLast() const override {
        if (IsEOF()) return true;
        TDataSet* d = core_->DataSet();
        auto* c = dynamic_cast<TClientDataSet*>(d);
        return d->State() == dsBrowse && c && c->AllFetched() && d->RecNo() >= d->RecordCount();
    }

private:
    THrCore* core_;
    const qint64* lowBound_;
};

// The keys of the commands beside the navigator: Alt and a letter, none of them a navigator
// hot key (function keys) or an edit's own key.
struct CommandKey {
    const char16_t* caption;
    char16_t letter;
};
constexpr CommandKey kCommandKeys[] = {
    {u"匯入申請檔", u'I'}, {u"列印", u'P'}, {u"PDF", u'D'}, {u"匯出申請檔", u'E'}, {u"說明", u'H'},
    {u"統計", u'S'},
};

const CommandKey& commandKey(const QString& caption) {
    for (const CommandKey& k : kCommandKeys)
        if (caption == QString::fromUtf16(k.caption)) return k;
    qFatal("no key for a command");
}

QString commandKeysText() {
    QStringList keys;
    for (const CommandKey& k : kCommandKeys)
        keys << QString::fromUtf16(k.caption) + QStringLiteral(" Alt+") + QChar(k.letter);
    return QStringLiteral("<p><b>按鍵</b>：") + keys.join(QStringLiteral("、")) +
           QStringLiteral("；Tab 鍵也可移到這些按鈕。</p>");
}

QString instructionsText() {
    return QStringLiteral(
        "<h3>商品型式認可 申請登記</h3>"
        "<p><b>瀏覽</b>：以導覽列的 首筆、上筆、下筆、尾筆 移動；下方列出該申請的"
        "生產廠場與系列型式。</p>"
        "<p><b>查詢</b>：按「查詢」(F5)，在 登記號碼、統一編號、公司名稱 "
        "(開頭幾個字)、申請類別、狀態、承辦人、"
        "收件日期 自／至 輸入條件，再按「執行查詢」(F6)。</p>"
        "<p><b>更正</b>：按「更正」(F10)，變更 狀態 (收件、審查中、核准、退件) 或 "
        "備註，按「確認」(F4)"
        "存檔；按「取消」(F2) 放棄。"
        "申請檔的內容不能在此修改。</p>"
        "<p><b>匯入申請檔</b>：可一次選取多個 .MCN 檔；已登記過的檔案會略過。</p>"
        "<p><b>列印</b>：以申請程式的格式預覽列印所選的申請；<b>PDF</b> 另存為 PDF 檔。</p>"
        "<p><b>匯出申請檔</b>：將所選的申請存成申請檔。</p>"
        "<p><b>統計</b>：所選收件期間每月收件數、各承辦人未結案件與收件至核准、退件的天數，"
        "可列印、另存 PDF、CSV 與圖檔；按長條即查詢該批申請。</p>"
        "<p>檢視 只能查詢；承辦 可查詢、匯入與修改；主管 另可刪除。</p>") +
           commandKeysText();
}

}  // namespace

// A cancelled dialog gives an empty list, which importFiles takes as nothing to do. A replacement
// function must keep that convention; the two path choosers below follow the same rule with an
// empty string.
std::function<QStringList(QWidget*)> TfmRegister::chooseImportFiles = [](QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("匯入申請檔"), QDir::homePath(),
                                         QStringLiteral("申請檔 (*.MCN *.mcn);;所有檔案 (*)"));
};
std::function<QString(QWidget*, const QString&)> TfmRegister::chooseExportFile =
    [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("匯出申請檔"), proposed,
                                            QStringLiteral("申請檔 (*.MCN *.mcn)"));
    };
std::function<QString(QWidget*, const QString&)> TfmRegister::choosePdfFile =
    [](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("另存 PDF"), proposed,
                                            QStringLiteral("PDF (*.pdf)"));
    };

TfmRegister::TfmRegister(RegisterSession& s, const QStringList& parameters)
    : TfmBase(parameters),
      session(s),
      connection(this),
      printer_(std::make_unique<PrintController>()) {
    setWindowTitle(QStringLiteral("商品型式認可 申請登記"));
    resize(1000, 720);
    setUpConnection();
    setUpCores();
    buildCommandBar();
    int y = buildRecordFields(50);
    y = buildListGrids(y);
    buildDetailPages(y);

    // Applications enter the register only by import: no add or copy of a record here.
    NAV->setVisibleButtons(nbAllButtons & ~nbButton(tbbAdd) & ~nbButton(tbbCopyRecord));
    NAV->setDataTarget(std::make_unique<RegisterNavTarget>(&master, &lowBound_));
    attachStatusList();
    buildMainPages();
    printer_->showError = [](const QString& text) { ErrorMsg(text); };
    AdoptControls();
    orderTabs();
    refreshCommands();
}

void TfmRegister::setUpConnection() {
    connection.setObjectName(QStringLiteral("connRegister"));
    connection.setConnectType(ctSockets);
    connection.setServerFactory(&session);
    connection.setComputerName(session.location().display());
    // While a failover is under way the reconnection waits for the new leader: said at once.
    session.setWaitingNotice([this](const QString& text) {
        ShowMsg(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void TfmRegister::setUpCores() {
    // The cores' names appear in the data side's messages: the clerk's words for them.
    master.setObjectName(QStringLiteral("申請資料"));
    master.setRemoteServer(&connection);
    master.setProviderName(RegisterSession::applicationProvider());
    // The register number links the details and orders the packets: read as it is stored, so
    // that both go through its keys.
    const RegisterEngine engine = session.engine();
    const QString number = QStringLiteral("regnum");
    baseSql_ = QStringLiteral("SELECT ") + number +
               QStringLiteral(
                   ", received_roc, received_roc AS recv_to, kind, regno, company, "
                   "cname, status, clerk, remark FROM application WHERE 1=1");
    master.setSQL(QStringList{baseSql_});
    master.setPacketRecords(packetRows(engine.runsOnServer()));
    master.setUSERMan(session.user());
    // The lists of the application: the factories and the series models below the fields, the
    // others each read when its page is shown.
    const struct {
        THrCore* core;
        const char* name;
        QString provider;
        QString columns;
        const char* table;
    } details[] = {
        {&factories, "生產廠場", RegisterSession::factoriesProvider(),
         QStringLiteral("regno, name, address"), "factories"},
        {&series, "系列型式", RegisterSession::seriesProvider(), QStringLiteral("model"),
         "series_models"},
        {&codes, "商品分類號列", RegisterSession::codesProvider(), QStringLiteral("code"),
         "classification_codes"},
        {&reports, "試驗報告", RegisterSession::reportsProvider(), QStringLiteral("labno, reportno"),
         "test_reports"},
        {&certificates, "相關證書", RegisterSession::certificatesProvider(),
         QStringLiteral("certkind, certnumber, regdate"), "certificates"},
        // The status history, by its order (its id in the place of a list's position), its
        // time as the clerk's clock reads it (PostgreSQL: the session's time zone).
        {&history, "coreHistory", RegisterSession::historyProvider(),
         engine.localTimeText(QStringLiteral("changed_at")) +
             QStringLiteral(" AS changed_at, db_user, old_status, new_status, new_remark"),
         "status_history"},
    };
    for (const auto& d : details) {
        d.core->setObjectName(QString::fromUtf8(d.name));
        d.core->setRemoteServer(&connection);
        d.core->setProviderName(d.provider);
        const QString pos =
            d.core != &history
                ? QStringLiteral(", pos, ")
                : u", " + engine.asInteger(QStringLiteral("id"), QStringLiteral("pos")) + u", ";
        d.core->setSQL(QStringLiteral("SELECT ") + number + pos + d.columns +
                       QStringLiteral(" FROM ") + QLatin1String(d.table) +
                       QStringLiteral(" WHERE 1=0"));
        d.core->setMaster(&master);
        d.core->setMasterFields(QStringLiteral("regnum"));
        d.core->setLinkFields(QStringLiteral("regnum"));
        d.core->setPacketRecords(-1);
    }
}

void TfmRegister::buildCommandBar() {
    auto* bar = new QWidget(panMain);
    bar->setGeometry(10, 6, 960, 34);
    // In a row: a button a role hides leaves no gap.
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 2, 8, 2);
    barRow->setSpacing(10);
    auto button = [&](const QString& text, int w, void (TfmRegister::*slot)()) {
        const CommandKey& k = commandKey(text);
        // The key is the caption's mnemonic (Alt and the letter), said in the tooltip too;
        // Tab reaches the buttons, a click leaves the focus where it is.
        auto* b = new QPushButton(text + QStringLiteral("(&") + QChar(k.letter) + u')', bar);
        b->setToolTip(text + QStringLiteral(" (Alt+") + QChar(k.letter) + u')');
        b->setMinimumSize(w, 30);
        barRow->addWidget(b);
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { guarded(this, [&] { (this->*slot)(); }); });
        return b;
    };
    btnImport = button(QStringLiteral("匯入申請檔"), 130, &TfmRegister::importFiles);
    btnPrint = button(QStringLiteral("列印"), 90, &TfmRegister::printSelected);
    btnPdf = button(QStringLiteral("PDF"), 90, &TfmRegister::pdfSelected);
    btnExport = button(QStringLiteral("匯出申請檔"), 130, &TfmRegister::exportSelected);
    btnHelp = button(QStringLiteral("說明"), 90, &TfmRegister::showInstructions);
    btnSummary = button(QStringLiteral("統計"), 90, &TfmRegister::showSummary);
    barRow->addStretch(1);
    commandBar_ = bar;
}

int TfmRegister::buildRecordFields(int y) {
    const int lx = 10, lw = 110, ex = 125;
    label(QStringLiteral("登記號碼："), {lx, y, lw, 26});
    edNumber = edit(&master, panMain, QStringLiteral("regnum"), {ex, y, 120, 26}, 12);
    // The register number reaches one application directly.
    setCommand(edNumber->SQLScript(), scEqual);
    label(QStringLiteral("收件日期："), {270, y, 90, 26});
    edReceived = dateEdit(&master, panMain, QStringLiteral("received_roc"), {365, y, 110, 26});
    setCommand(edReceived->SQLScript(), scBigEqual);
    lbReceivedTo = label(QStringLiteral("至"), {485, y, 30, 26});
    edReceivedTo = dateEdit(&master, panMain, QStringLiteral("recv_to"), {515, y, 110, 26});
    setCommand(edReceivedTo->SQLScript(), scSmallEqual);
    label(QStringLiteral("申請類別："), {650, y, 90, 26});
    edKind = edit(&master, panMain, QStringLiteral("kind"), {745, y, 60, 26}, 1);
    setCommand(edKind->SQLScript(), scEqual);
    lbKindName = label(QString(), {812, y, 160, 26});
    y += 34;
    label(QStringLiteral("統一編號："), {lx, y, lw, 26});
    edRegno = edit(&master, panMain, QStringLiteral("regno"), {ex, y, 120, 26}, 10);
    setCommand(edRegno->SQLScript(), scEqual);
    label(QStringLiteral("狀    態："), {270, y, 90, 26});
    edStatus = edit(&master, panMain, QStringLiteral("status"), {365, y, 110, 26}, 6);
    edStatus->StyleIO()->setControlType(ctMustKeyin);
    setCommand(edStatus->SQLScript(), scEqual);
    label(QStringLiteral("承辦人："), {485, y, 80, 26});
    edClerk = edit(&master, panMain, QStringLiteral("clerk"), {570, y, 120, 26}, 63);
    setCommand(edClerk->SQLScript(), scEqual);
    y += 34;
    label(QStringLiteral("公司名稱："), {lx, y, lw, 26});
    edCompany = edit(&master, panMain, QStringLiteral("company"), {ex, y, 845, 26}, 120);
    // On SQLite the register's text compares by code point and its LIKE is case-sensitive, so
    // the company prefix is the same rows as a range, which the index serves without SQLite
    // planning the statement again for each prefix typed. PostgreSQL keeps the LIKE (its
    // collation orders text otherwise).
    edCompany->SQLScript()->setProperty("PrefixAsRange", session.engine().prefixAsRange());
    y += 34;
    label(QStringLiteral("產品名稱："), {lx, y, lw, 26});
    edCName = edit(&master, panMain, QStringLiteral("cname"), {ex, y, 845, 26}, 250);
    y += 34;
    label(QStringLiteral("備    註："), {lx, y, lw, 26});
    edRemark = edit(&master, panMain, QStringLiteral("remark"), {ex, y, 845, 26}, 200);
    setCommand(edRemark->SQLScript(), scLIKE, soIgnore);
    // What the file gave is shown, not edited (the status and the remark are).
    for (THDBEdit* e : {edNumber, edKind, edRegno, edCompany, edCName, edClerk})
        e->StyleIO()->setControlType(ctDisplay);
    edReceived->StyleIO()->setControlType(ctDisplay);
    edReceivedTo->StyleIO()->setControlType(ctDisplay);
    return y + 44;
}

int TfmRegister::buildListGrids(int y) {
    // The lists of the application, read-only.
    const int lx = 10;
    label(QStringLiteral("生產廠場"), {lx, y, 300, 24});
    label(QStringLiteral("系列型式"), {640, y, 300, 24});
    y += 26;
    gridFactories = ctrlGrid(panMain, 6);
    gridFactories->setGeometry(lx, y, 620, 6 * 32);
    edit(&factories, gridFactories->Panel(), QStringLiteral("pos"), {2, 3, 40, 26}, 4);
    edit(&factories, gridFactories->Panel(), QStringLiteral("regno"), {46, 3, 100, 26}, 8);
    edit(&factories, gridFactories->Panel(), QStringLiteral("name"), {150, 3, 200, 26}, 120);
    edit(&factories, gridFactories->Panel(), QStringLiteral("address"), {354, 3, 240, 26}, 200);
    gridFactories->setCore(&factories);
    gridSeries = ctrlGrid(panMain, 6);
    gridSeries->setGeometry(640, y, 330, 6 * 32);
    edit(&series, gridSeries->Panel(), QStringLiteral("pos"), {2, 3, 40, 26}, 4);
    edit(&series, gridSeries->Panel(), QStringLiteral("model"), {46, 3, 260, 26}, 200);
    gridSeries->setCore(&series);
    return y + 6 * 32 + 12;
}

void TfmRegister::buildDetailPages(int y) {
    pages = new QTabWidget(panMain);
    pages->setGeometry(10, y, 960, 4 * 32 + 40);
    // A page of a list: its position, then the columns (field, width, length) side by side.
    auto page = [&](const QString& title, THrCore* core,
                    std::initializer_list<std::tuple<const char*, int, int>> cols) {
        auto* grid = ctrlGrid(pages, 4);
        int x = 2;
        edit(core, grid->Panel(), QStringLiteral("pos"), {x, 3, 40, 26}, 4);
        x += 44;
        for (const auto& [field, width, length] : cols) {
            if (qstrcmp(field, "regdate") == 0) {
                // A ROC date, shown as YYY/MM/DD.
                auto* date = dateEdit(core, grid->Panel(), QLatin1String(field),
                                      {x, 3, width, 26});
                date->StyleIO()->setControlType(ctDisplay);
                setCommand(date->SQLScript(), scLIKE, soIgnore);
            } else {
                edit(core, grid->Panel(), QLatin1String(field), {x, 3, width, 26}, length);
            }
            x += width + 4;
        }
        grid->setCore(core);
        pages->addTab(grid, title);
        return grid;
    };
    gridCodes = page(QStringLiteral("商品分類號列"), &codes, {{"code", 200, 12}});
    gridReports =
        page(QStringLiteral("試驗報告"), &reports, {{"labno", 200, 16}, {"reportno", 260, 20}});
    gridCertificates = page(QStringLiteral("相關證書"), &certificates,
                            {{"certkind", 80, 1}, {"certnumber", 220, 16}, {"regdate", 120, 7}});
    gridHistory = page(QStringLiteral("狀態紀錄"), &history,
                       {{"changed_at", 200, 30},
                        {"db_user", 120, 63},
                        {"old_status", 70, 6},
                        {"new_status", 70, 6},
                        {"new_remark", 400, 200}});
    connect(pages, &QTabWidget::currentChanged, this,
            [this] { guarded(this, [this] { followPage(); }); });
}

QString TfmRegister::programTitle() {
    return QStringLiteral("商品型式認可申請登記");
}

void TfmRegister::FormShow() {
    TfmBase::FormShow();
    // The base form titles the boxes with the parameters' program name and the server; the
    // window's own title keeps saying where it is connected.
    MessageService::setApplicationTitle(programTitle());
}

void TfmRegister::attachStatusList() {
    // The four statuses as a list under the field, opened by Alt+Down or the button beside it
    // (typing stays plain typing); what is saved is still checked against them.
    auto* drop = new QToolButton(edStatus->parentWidget());
    drop->setObjectName(QStringLiteral("StatusList"));
    drop->setText(QStringLiteral("▼"));
    drop->setToolTip(QStringLiteral("狀態：") + statuses().join(QStringLiteral("、")) +
                     QStringLiteral(" (Alt+↓)"));
    drop->setFocusPolicy(Qt::NoFocus);
    // The button takes the right end of the field's place.
    edStatus->resize(edStatus->width() - 22, edStatus->height());
    drop->setGeometry(edStatus->geometry().right() + 1, edStatus->y(), 22, edStatus->height());
    connect(drop, &QToolButton::clicked, this, [this] { openStatusList(); });
    statusDrop_ = drop;
}

void TfmRegister::openStatusList() {
    TField* f = master.DataSet() ? master.DataSet()->FindField(QStringLiteral("status")) : nullptr;
    const TDBMode mode = GetDBMode();
    if (!f || f->ReadOnly() || (mode != dmModify && mode != dmQuery)) return;
    edStatus->setFocus(Qt::OtherFocusReason);
    // A menu: the arrows choose, Enter takes, Esc leaves the status as it was.
    QMenu menu(edStatus);
    menu.setObjectName(QStringLiteral("StatusMenu"));
    for (const QString& status : statuses()) {
        QAction* a = menu.addAction(status);
        if (status == f->AsString().trimmed()) menu.setActiveAction(a);
    }
    menu.setMinimumWidth(edStatus->width() + statusDrop_->width());
    if (QAction* chosen = menu.exec(edStatus->mapToGlobal(QPoint(0, edStatus->height()))))
        guarded(this, [&] { chooseStatus(chosen->text()); });
}

void TfmRegister::chooseStatus(const QString& status) {
    TDataSet* d = master.DataSet();
    TField* f = d ? d->FindField(QStringLiteral("status")) : nullptr;
    if (!f || f->ReadOnly()) return;
    if (d->State() == dsBrowse) d->Edit();
    f->SetValue(status);
    edStatus->setFocus(Qt::OtherFocusReason);
}

void TfmRegister::buildMainPages() {
    // The application and the list of the hits, a page each; the commands stay above both.
    mainPages_ = new QTabWidget(panMain);
    mainPages_->setObjectName(QStringLiteral("MainPages"));
    auto* application = new QWidget;
    application->setObjectName(QStringLiteral("ApplicationPage"));
    const int top = commandBar_->geometry().bottom() + 8;
    for (QWidget* w : panMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == commandBar_ || w == mainPages_) continue;
        const QRect g = w->geometry().translated(0, 8 - top);
        w->setParent(application);
        w->setGeometry(g);
    }
    mainPages_->addTab(application, QStringLiteral("申請資料"));
    hitList_ = new HitList;
    hitList_->model()->onError = [](const QString& text) { ErrorMsg(text); };
    mainPages_->addTab(hitList_, QStringLiteral("查詢結果"));
    // The supervisor's figures, for every role: read when the page is first shown.
    mainPages_->addTab(summaryPage(), QStringLiteral("統計"));
    commandBar_->setFixedHeight(commandBar_->height() + 4);
    panMain->alignLayout()->addWidget(commandBar_, alTop);
    panMain->alignLayout()->addWidget(mainPages_, alClient);
    connect(hitList_, &HitList::chosen, this,
            [this](qint64 number) { guarded(this, [&] { showApplication(number); }); });
    connect(mainPages_, &QTabWidget::currentChanged, this, [this] {
        if (mainPages_->currentWidget() == hitList_) guarded(this, [this] { followHits(); });
        if (mainPages_->currentWidget() == summary_ && !summaryRead_) {
            summaryRead_ = true;
            summary_->refresh();
        }
    });
}

bool TfmRegister::hitsShown() const {
    return mainPages_ && mainPages_->currentWidget() == hitList_ && isVisible();
}

void TfmRegister::followHits() {
    if (!hitList_) return;
    if (hitsStale_) {
        hitsStale_ = false;
        IAppServer* server = connection.AppServer();
        TDataSet* d = master.DataSet();
        if (!server || !d || !d->Active()) return;
        // The query's conditions as the core holds them: bound lines and their values. The
        // window's own lower bound of the whole register is no condition of the hits.
        QStringList lines = master.SQL();
        if (!lines.isEmpty()) lines.removeFirst();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& l) {
                                       return l.startsWith(QLatin1String(" AND regnum >= "));
                                   }),
                    lines.end());
        TParams params;
        static const QRegularExpression placeholder(QStringLiteral(":(qc\\d+)"));
        for (const QString& l : lines)
            for (const QRegularExpressionMatch& m : placeholder.globalMatch(l))
                if (!params.FindParam(m.captured(1))) params.CreateParam(m.captured(1));
        master.BindConditionValues(params);
        QList<QPair<QString, QVariant>> values;
        for (int i = 0; i < params.Count(); ++i) values.append({params[i].Name, params[i].Value});
        hitList_->model()->setQuery(server->database(), lines, values);
        hitList_->model()->reload();
    }
    hitList_->follow(currentNumber());
}

void TfmRegister::showApplication(qint64 number) {
    TDataSet* d = master.DataSet();
    if (!d || !d->Active() || number == currentNumber()) return;
    if (d->State() != dsBrowse || master.HasPendingChanges()) {
        // A change being made stays where it is.
        ShowMsg(QStringLiteral("請先按「確認」或「取消」結束目前的修改"));
        hitList_->follow(currentNumber());
        return;
    }
    if (d->Locate(QStringLiteral("regnum"), {number})) return;
    if (browsingAll()) {
        // The whole register is held a window at a time: read the window around it.
        const int rows = windowRowsSetting();
        rebase(number - rows / 2 > 1 ? number - rows / 2 : 0, number);
        return;
    }
    // Hits further down than read so far: the packets on to it.
    while (currentNumber() != number && !d->Eof()) d->Next();
}

void TfmRegister::markHitsStale() {
    hitsStale_ = true;
    if (hitsShown()) guarded(this, [this] { followHits(); });
}

bool TfmRegister::FormKeyDown(QKeyEvent* event) {
    if (TfmBase::FormKeyDown(event)) return true;
    // Alt+Down in the status field opens its list.
    if (QApplication::focusWidget() == edStatus && event->key() == Qt::Key_Down &&
        event->modifiers() == Qt::AltModifier) {
        openStatusList();
        return true;
    }
    return false;
}

void TfmRegister::resizeEvent(QResizeEvent* event) {
    TfmBase::resizeEvent(event);
    fitNavigator();
}

void TfmRegister::fitNavigator() {
    // The navigator's buttons share its row evenly (none of them is left out or wraps to a
    // second row at 1024 pixels); narrow, their captions take a smaller font.
    int n = 0;
    for (int i = 0; i < NavButtonCount; ++i)
        if (NAV->VisibleButtons() & nbButton(TButtonID(i))) ++n;
    if (n == 0) return;
    const int room = NAV->contentsRect().width() - 2;
    const int w = std::clamp(room / n, 64, 112);
    if (w == NAV->ButtonWidth()) return;
    for (int i = 0; i < NavButtonCount; ++i) {
        THNavButton* b = NAV->GetButton(TButtonID(i));
        QFont f = b->font();
        f.setPixelSize(w < 100 ? 13 : 16);
        b->setFont(f);
        b->setToolButtonStyle(w < 100 ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    NAV->setButtonWidth(w);
}

void TfmRegister::showServer() {
    ShowConnectedServer(&connection);
    MessageService::setApplicationTitle(programTitle());  // the boxes keep the program's name
}

void TfmRegister::orderTabs() {
    QWidget* prev = edRemark;
    for (QWidget* b : {btnImport, btnPrint, btnPdf, btnExport, btnHelp, btnSummary}) {
        QWidget::setTabOrder(prev, b);
        prev = b;
    }
}

void TfmRegister::showRefusedState() {
    // The typed values are kept as an edit of the application: the mode panel, the buttons
    // beside the navigator and the navigator itself say so.
    guarded(this, [this] {
        TDataSet* d = master.DataSet();
        if (d && d->Active() && d->State() == dsBrowse && !d->IsEmpty()) d->Edit();
    });
    ShowMsg(QStringLiteral("他人已先異動此件：確認(F4)以您輸入的值覆蓋；取消(F2)放棄修改，改顯示目前資料"));
    refreshCommands();
}

TfmRegister::~TfmRegister() {
    session.setWaitingNotice({});  // the session outlives the window
    if (printer_->isPreviewOpen()) printer_->closePreview();
    // The controls go before the cores they are linked to.
    qDeleteAll(panMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    NAV->setDataTarget(nullptr);
    master.setUSERMan(nullptr);
}

// Creates a field control owned by its parent widget. Controls on a detail core are made
// display-only here and take no part in queries; for a control on master the constructor sets type
// and command itself afterwards.
THDBEdit* TfmRegister::edit(THrCore* core, QWidget* parent, const QString& field, QRect at,
                            int length) {
    auto* e = new THDBEdit(parent);
    e->setGeometry(at);
    e->setMaxLength(length);
    e->setDataField(field);
    e->setCore(core);
    if (core != &master) {
        e->StyleIO()->setControlType(ctDisplay);
        setCommand(e->SQLScript(), scLIKE, soIgnore);
    }
    return e;
}

THCoreDBDateEdit* TfmRegister::dateEdit(THrCore* core, QWidget* parent, const QString& field,
                                         QRect at) {
    auto* d = new THCoreDBDateEdit(parent);
    d->setGeometry(at);
    d->setDataField(field);
    d->setCore(core);
    return d;
}

THDBCtrlGrid* TfmRegister::ctrlGrid(QWidget* parent, int rows) {
    auto* grid = new THDBCtrlGrid(parent);
    grid->setRowCount(rows);
    grid->setPanelHeight(32);
    return grid;
}

// Without a parent the label is placed on panMain, which also makes it one of the children the
// destructor deletes.
QLabel* TfmRegister::label(const QString& text, QRect at, QWidget* parent) {
    auto* l = new QLabel(text, parent ? parent : panMain);
    l->setGeometry(at);
    return l;
}

bool TfmRegister::open() {
    bool ok = guarded(this, [this] {
        master.Open();
        master.DataSet()->AfterScroll = [this](TDataSet*) { followMaster(); };
        // A status the register does not know is refused before it reaches the database.
        // A step the clerk's role may not take is refused here, with the rule's message (the
        // server refuses it too on PostgreSQL, and SQLite's trigger).
        master.DataSet()->BeforePost = [this](TDataSet* d) {
            TField* f = d->FindField(QStringLiteral("status"));
            if (f && !statuses().contains(f->AsString().trimmed()))
                throw EDatabaseError(QString::fromUtf16(msg::kBadStatus).arg(f->AsString()));
            if (f && d->State() == dsEdit)
                if (const std::optional<QString> why =
                        refusedStep(statusRoleOf(session.role()), f->OldValue().toString(),
                                    f->AsString().trimmed()))
                    throw EDatabaseError(*why);
            pageNumber_ = 0;  // the history page reads the change
        };
        lockFileFields(true);
        followMaster();
    });
    refreshCommands();
    if (const QStringList w = session.warnings(); !w.isEmpty()) ShowMsg(w.join(u'\n'));
    return ok;
}

void TfmRegister::lockFileFields(bool locked) {
    TDataSet* d = master.DataSet();
    if (!d || !d->Active()) return;
    static const QStringList names = [] {
        QStringList l;
        for (const char* name : kFileFields) l << QLatin1String(name);
        return l;
    }();
    for (const QString& name : names)
        if (TField* f = d->FindField(name)) f->SetReadOnly(locked);
    if (TField* f = d->FindField(QStringLiteral("recv_to")))
        f->SetOrigin(QStringLiteral("received_roc"));
    for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates, &history})
        if (TDataSet* dd = detail->DataSet(); dd && dd->Active())
            for (int i = 0; i < dd->FieldCount(); ++i) dd->Fields(i)->SetReadOnly(true);
}

void TfmRegister::followMaster() {
    TDataSet* d = master.DataSet();
    if (!d || !d->Active()) return;
    if (d->State() != dsBrowse) return;
    if (d->IsEmpty()) {
        for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates, &history})
            if (detail->DataSet()->Active()) detail->DataSet()->Close();
        return;
    }
    // The application's lists read at one state of the register (on SQLite also one taking of
    // the file's locks for all of them).
    IAppServer* server = connection.AppServer();
    const std::optional<TReadSnapshot> snapshot =
        server ? std::optional<TReadSnapshot>(std::in_place, server->database()) : std::nullopt;
    for (THrCore* detail : {&factories, &series})
        if (!detail->HasPendingChanges()) detail->ResyncLink(&master);
    if (TField* kind = d->FindField(QStringLiteral("kind")))
        lbKindName->setText(kindCaption(kind->AsString().toInt()));
    // The steps the clerk's role may take from this application's status.
    if (TField* status = d->FindField(QStringLiteral("status"))) {
        const QStringList offered =
            offeredStatuses(statusRoleOf(session.role()), status->AsString()).mid(1);
        edStatus->setToolTip(offered.isEmpty()
                                 ? QStringLiteral("此申請案的狀態您不能變更")
                                 : QStringLiteral("可改為：") + offered.join(u'、'));
    }
    pageNumber_ = 0;
    followPage();
    if (hitsShown()) hitList_->follow(currentNumber());
}

THrCore* TfmRegister::pageCore() {
    switch (pages->currentIndex()) {
        case 0:
            return &codes;
        case 1:
            return &reports;
        case 2:
            return &certificates;
        case 3:
            return &history;
        default:
            return nullptr;
    }
}

void TfmRegister::followPage() {
    // Only the list on the page shown is read, once per application.
    const qint64 number = currentNumber();
    THrCore* core = pageCore();
    TDataSet* d = master.DataSet();
    // Just the last pair of application and tab is remembered: going from tab 0 to tab 1 and back
    // reads tab 0 again. The pair is stored after ResyncLink, so a read that throws is tried again
    // on the next call.
    if (core && number > 0 && d->State() == dsBrowse &&
        (pageNumber_ != number || pageIndex_ != pages->currentIndex())) {
        core->ResyncLink(&master);
        pageNumber_ = number;
        pageIndex_ = pages->currentIndex();
    }
    lockFileFields(true);
}

void TfmRegister::NavDBModeChange(TDBMode mode) {
    TfmBase::NavDBModeChange(mode);
    const bool query = mode == dmQuery;
    if (query) {
        lbKindName->clear();
        // The conditions are typed over a blank record: no application's lists beside them.
        for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates})
            if (detail->DataSet()->Active()) detail->DataSet()->Close();
        pageNumber_ = 0;
    }
    lockFileFields(!query);
    lbReceivedTo->setVisible(query);
    edReceivedTo->setVisible(query);
    refreshCommands();
}

// Runs its checks in a fixed order, and a step that clears canActive ends the chain. The
// connection comes first, since both the re-read after a refused save and slideBefore need a
// working one.
void TfmRegister::NAVBeforeActive(TButtonID id, bool& canActive) {
    TfmBase::NAVBeforeActive(id, canActive);
    // Entering a query reaches no database (its blank record is the window's own): the
    // connection is looked at when the query runs.
    if (canActive && id != tbbHelp && id != tbbClose && id != tbbEnterQuery)
        canActive = ensureConnected();
    // Saving again after the register refused the change (another clerk's came first): the
    // clerk has seen the message, so the typed values go onto the application as the register
    // now holds it.
    if (canActive && id == tbbOK && m_refused) {
        // Collected before reread, which cancels the pending changes and would lose them. If that
        // re-read succeeds, the record is normally in edit state again with the same values and
        // the save goes on from there.
        const QList<QPair<QString, QVariant>> typed = typedValues();
        m_refused = false;
        canActive = reread(currentNumber(), false, &typed);
    }
    if (canActive) canActive = slideBefore(id);
}

// The value lives in a function-level static, so it is shared by all windows of the program. It is
// a number of records, and slideBefore, slideAfter and NAVDone derive their thresholds from it.
int& TfmRegister::windowRowsSetting() {
    static int rows = 1000;
    return rows;
}

// Decides from the SQL text: after the base statement, blank lines and the bound written by rebase
// are accepted, anything else counts as a query condition. The prefix compared here must stay
// identical, spaces included, to the one rebase writes. A line such as " AND regnum >= 501"
// passes.
bool TfmRegister::browsingAll() const {
    const QStringList& lines = master.SQL();
    if (lines.isEmpty()) return false;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !lines[i].startsWith(QLatin1String(" AND regnum >= ")))
            return false;
    return true;
}

// The precondition for moving the range of records held. rebase replaces the SQL and opens master
// again, so it must not run over query conditions, an edit in progress or changes not yet saved.
bool TfmRegister::steady() const {
    TDataSet* d = master.DataSet();
    return d && d->Active() && d->State() == dsBrowse && !master.HasPendingChanges() &&
           browsingAll();
}

// The bound is inclusive, and 0 leaves it out so that reading starts with the first record. False
// means the read failed and was reported by guarded.
bool TfmRegister::rebase(qint64 low, qint64 standOn) {
    return guarded(this, [&] {
        lowBound_ = low;
        QStringList lines{baseSql_};
        // The bound is a register number the window read itself, never typed text.
        if (low > 0) lines << QStringLiteral(" AND regnum >= %1").arg(low);
        master.setSQL(lines);
        master.Open();
        lockFileFields(true);
        TDataSet* d = master.DataSet();
        // If the wanted number is not found, for instance because it was deleted meanwhile, the
        // first record held is taken instead.
        if (standOn > 0 && !d->Locate(QStringLiteral("regnum"), {standOn})) d->First();
        followMaster();
    });
}

// Prepares a jump to either end before the navigator carries it out. The result says whether the
// action may go on, so only a failed rebase stops it. First needs a new read only when a bound has
// cut off the beginning.
bool TfmRegister::slideBefore(TButtonID id) {
    if (!steady()) return true;
    const int rows = windowRowsSetting();
    const qint64 number = currentNumber();
    if (id == tbbFirst && lowBound_ > 0) return rebase(0, 0);
    if (id == tbbLast) {
        IAppServer* server = connection.AppServer();
        if (!server) return true;
        // If the highest number cannot be determined, the navigator's ordinary Last goes ahead. In
        // an empty table max() yields NULL, which converts to 0 and causes no shift.
        QSqlQuery q(server->database());
        if (!q.exec(QStringLiteral("SELECT max(regnum) FROM application")) || !q.next())
            return true;
        // With 1000 rows, standing on 300 and a last number of 25000, the distance 24700 exceeds
        // 1000 and reading restarts at 24500. The distance is counted in numbers, so gaps in the
        // numbering mean fewer records are actually read.
        const qint64 last = q.value(0).toLongLong();
        // Only the records near the last one are read, not every one between.
        if (last - number > rows) return rebase(last - rows / 2, 0);
    }
    return true;
}

// Trims the records behind the clerk after Next. Both limits must be passed, with 1000 rows more
// than 2000 records held and a position beyond 1500, so a clerk near the front of a long set is
// left alone.
void TfmRegister::slideAfter(TButtonID id) {
    if (id != tbbNext || !steady()) return;
    TDataSet* d = master.DataSet();
    const int rows = windowRowsSetting();
    // Moving on: the records far behind the current one are let go (read again when Prior
    // comes back to them), so that paging through the register holds a bounded number.
    if (d->RecordCount() > 2 * rows && d->RecNo() > rows + rows / 2) {
        // Half a window is kept behind the current record: on number 2001 with 1000 rows the new
        // bound is 1501 and the clerk stays on 2001. A bound of 1 or less is given as 0, meaning
        // no bound.
        const qint64 number = currentNumber();
        rebase(number - rows / 2 > 1 ? number - rows / 2 : 0, number);
    }
}

// Returns names with values rather than the row itself, so they can be applied to a freshly read
// record. Read-only fields are skipped, which keeps locked file data out of the result; if only
// the remark was changed, the list holds that one pair.
QList<QPair<QString, QVariant>> TfmRegister::typedValues() const {
    QList<QPair<QString, QVariant>> typed;
    TDataSet* d = master.DataSet();
    if (d && d->Active() && !d->IsEmpty())
        for (int i = 0; i < d->FieldCount(); ++i) {
            TField* f = d->Fields(i);
            if (f->IsDataField() && !f->ReadOnly() && f->Value() != f->OldValue())
                typed.append({f->FieldName(), f->Value()});
        }
    return typed;
}

bool TfmRegister::connectionAlive() {
    IAppServer* server = connection.AppServer();
    if (!server) return false;
    // A register file does not go away under the window; a server's connection may.
    const QSqlDatabase db = server->database();
    const TSqlEngine engine(db);
    return !engine.runsOnServer() || engine.answers(db);
}

bool TfmRegister::ensureConnected() {
    if (connectionAlive()) return true;
    // A new connection first: while none can be made, everything stays as it is.
    QString error;
    if (!session.openConnection(Purpose::Write, &error)) {
        ErrorMsg(QStringLiteral("與登記資料庫的連線已中斷，目前無法重新連線；輸入的資料仍保留，"
                                "請稍後再試。\n") +
                 error);
        return false;
    }
    if (GetDBMode() == dmQuery) {
        // A query being typed: only the connection is made again; the conditions typed stay
        // and the query runs through the new connection.
        const bool ok = guarded(this, [this] {
            connection.Close();
            connection.Open();
        });
        if (ok) showServer();
        ShowMsg(ok ? reconnectedText() : QString());
        return ok;
    }
    // What the clerk typed into the current application is carried over to the same
    // application read again through the new connection.
    const bool editing = master.DataSet()->State() == dsEdit;
    const QList<QPair<QString, QVariant>> typed = typedValues();
    const bool ok = reread(currentNumber(), true, editing || !typed.isEmpty() ? &typed : nullptr);
    if (!ok) return false;
    showServer();
    // A save that the lost connection cut: the application as read again tells whether it
    // was committed (it holds what was typed: nothing is saved twice); else the typed values
    // stay in the edit, for the save now asked or a later one.
    QString outcome;
    if (!typed.isEmpty()) {
        bool stored = true;
        TDataSet* d = master.DataSet();
        for (const auto& [name, value] : typed)
            if (TField* f = d->FindField(name); !f || f->OldValue() != value) stored = false;
        if (stored) {
            guarded(this, [d] {
                if (d->State() == dsEdit) d->Cancel();
            });
            outcome = QStringLiteral("；中斷前的修改已儲存，未重複寫入");
        }
    }
    ShowMsg(reconnectedText() + outcome);
    return true;
}

QString TfmRegister::reconnectedText() {
    IAppServer* server = connection.AppServer();
    return QString::fromUtf16(msg::kReconnected)
        .arg(server ? server->GetServerName() : QStringLiteral("登記資料庫"));
}

bool TfmRegister::reread(qint64 number, bool reconnect,
                         const QList<QPair<QString, QVariant>>* typed) {
    TDataSet* d = master.DataSet();
    return guarded(this, [&] {
        if (d->State() == dsEdit || d->State() == dsInsert) d->Cancel();
        master.CancelChanges();
        for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates, &history})
            if (detail->DataSet()->Active()) detail->DataSet()->Close();
        master.Close();
        if (reconnect) {
            connection.Close();
            connection.Open();
        }
        master.Open();
        lockFileFields(true);
        if (number > 0) d->Locate(QStringLiteral("regnum"), {number});
        followMaster();
        hitsStale_ = true;
        if (typed && currentNumber() == number) {
            d->Edit();
            for (const auto& [name, value] : *typed)
                if (TField* f = d->FindField(name)) f->SetValue(value);
        }
    });
}

void TfmRegister::NAVDone(TButtonID id) {
    // Prior onto the first record held, with records before it let go: those are read again
    // and the clerk stays on this one (so the base form's second Prior, for the start of a
    // packet, does not skip it).
    if (id == tbbPrior && lowBound_ > 0 && steady() && master.DataSet()->RecNo() == 1) {
        const int rows = windowRowsSetting();
        rebase(lowBound_ > rows ? lowBound_ - rows : 0, currentNumber());
    }
    TfmBase::NAVDone(id);
    // Also after a failed save (the navigator calls this on its error path as well).
    if (id == tbbOK) {
        m_refused = master.HasPendingChanges();
        if (m_refused) showRefusedState();
    }
}

void TfmRegister::NAVAfterActive(TButtonID id) {
    TfmBase::NAVAfterActive(id);
    // A change the register refused (another clerk's came first) and then given up: the
    // application is shown as the register now holds it, not as it was first read.
    if (id == tbbCancel && m_refused && !master.HasPendingChanges()) {
        m_refused = false;
        reread(currentNumber(), false, nullptr);
    }
    if (id == tbbExecQuery) lowBound_ = 0;  // the query's own SQL replaced the bound
    // Modify: the focus goes to the first field that can be changed.
    if (id == tbbModify && GetDBMode() == dmModify) edStatus->setFocus(Qt::OtherFocusReason);
    if (id == tbbExecQuery || id == tbbOK || id == tbbCancel) markHitsStale();
    if (id == tbbExecQuery || id == tbbCancel) {
        lockFileFields(true);
        followMaster();
    }
    slideAfter(id);
    refreshCommands();
}

void TfmRegister::refreshCommands() {
    fitNavigator();  // a role may have hidden some of its buttons
    const quint8 rights = session.user()->Role() ? session.user()->Role()->Rights() : 0;
    const bool browsing = GetDBMode() == dmBrowse;
    btnImport->setVisible(rights & urAdd);
    btnImport->setEnabled(browsing);
    // What is printed or exported is the saved application, so not while changes are pending.
    const bool one = browsing && currentNumber() > 0 && !master.HasPendingChanges();
    btnPrint->setEnabled(one);
    btnPdf->setEnabled(one);
    btnExport->setEnabled(one);
    if (browsing) {
        lbReceivedTo->setVisible(false);
        edReceivedTo->setVisible(false);
    }
}

// Callers treat 0 as nothing selected. A record whose number is still blank also gives 0, since an
// empty value converts to 0.
qint64 TfmRegister::currentNumber() const {
    TDataSet* d = master.DataSet();
    if (!d || !d->Active() || d->IsEmpty()) return 0;
    TField* f = d->FindField(QStringLiteral("regnum"));
    return f ? f->Value().toLongLong() : 0;
}

QString TfmRegister::importPaths(const QStringList& paths) {
    QString error;
    std::unique_ptr<Connection> c = session.openConnection(Purpose::Write, &error);
    if (!c) {
        ErrorMsg(error);
        return error;
    }
    auto importer = std::make_unique<Importer>(*c, session.clerk());
    bool reconnected = false;
    ImportTally tally;
    QStringList refusals;
    for (int i = 0; i < paths.size(); ++i) {
        ShowMsg(QStringLiteral("匯入中 (%1/%2)：%3")
                    .arg(i + 1)
                    .arg(paths.size())
                    .arg(QFileInfo(paths[i]).fileName()));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ImportOutcome o = importer->importFile(paths[i]);
        if (o.databaseLost) {
            // A failover or a restart cut the connection: the leader is found again and the
            // file's commit looked up there (never registered twice), then the rest go on.
            importer.reset();
            QString why;
            std::unique_ptr<Connection> again = session.openConnection(Purpose::Write, &why);
            if (!again) {
                o.message += u'\n' + why;
            } else {
                c = std::move(again);
                reconnected = true;
                ShowMsg(QString::fromUtf16(msg::kReconnected).arg(c->serverName()));
                importer = std::make_unique<Importer>(*c, session.clerk());
                o = importer->confirmAfterLoss(paths[i], o);
            }
        }
        tally.add(o);
        if (o.result == ImportResult::Refused)
            refusals << QFileInfo(paths[i]).fileName() + QStringLiteral("：") + o.message;
        if (!importer) break;
    }
    const QString summary = tally.windowSummary();
    // The window's own connection went the same way: it follows to the new leader.
    if (reconnected) ensureConnected();
    ShowMsg(summary);
    if (tally.registered() > 0) {
        // The new applications are shown; the clerk stands on the last one registered.
        guarded(this, [&] {
            master.Close();
            master.Open();
            lockFileFields(true);
            TDataSet* d = master.DataSet();
            // Moving past the last row read fetches the next packet.
            while (currentNumber() != tally.lastRegistered() && !d->Eof()) d->Next();
            followMaster();
        });
        markHitsStale();
    }
    refreshCommands();
    // The files that could not be registered, once the new ones are shown.
    if (!refusals.isEmpty()) ErrorMsg(summary + u'\n' + refusals.join(u'\n'));
    return summary;
}

// The connection is checked before the dialog appears, so the clerk does not pick files for an
// import that cannot start.
void TfmRegister::importFiles() {
    if (!ensureConnected()) return;
    const QStringList paths = chooseImportFiles(this);
    if (paths.isEmpty()) return;
    importPaths(paths);
}

bool TfmRegister::loadCurrent(ApplicationRecord& record, QString* error) {
    const qint64 number = currentNumber();
    if (number <= 0) {
        *error = QStringLiteral("請先選取一件申請");
        return false;
    }
    std::unique_ptr<Connection> c = session.openConnection(Purpose::Read, error);
    if (!c) return false;
    QByteArray kept;
    const Result<> loaded = loadRecord(*c, number, record, &kept);
    if (!loaded) *error = loaded.message();
    return loaded.ok();
}

void TfmRegister::printSelected() {
    if (printer_->isPreviewOpen()) {
        printer_->raisePreview();
        return;
    }
    // The preview is not modal: the record it shows lives until the next print.
    auto record = std::make_unique<ApplicationRecord>();
    QString error;
    if (!loadCurrent(*record, &error)) {
        ErrorMsg(error);
        return;
    }
    ShowMsg(QStringLiteral("列印登記號碼 %1").arg(currentNumber()));
    printRecord_ = std::move(record);
    printer_->documentTitle = applicationTitle(currentNumber());
    printer_->print(*printRecord_, this);
    // What the form could not hold whole is said; the register keeps it all.
    if (const QString cut = cutNotice(printer_->printout().cutValues()); !cut.isEmpty())
        ShowMsg(cut);
    if (printer_->preview()) printer_->preview()->setWindowTitle(QStringLiteral("預覽列印"));
}

// The printed application as the clerk finds it again: the printout's name and the
// application's register number, for the print job, the PDF's title and its proposed name.
QString TfmRegister::applicationTitle(qint64 number) {
    return printoutTitle() + QStringLiteral(" - 登記號碼 %1").arg(number);
}

bool TfmRegister::writePdf(const QString& path, QString* error) {
    ApplicationRecord record;
    if (!loadCurrent(record, error)) return false;
    return renderPdf(record, path, error, nullptr, applicationTitle(currentNumber()));
}

void TfmRegister::pdfSelected() {
    const qint64 number = currentNumber();
    const QString path = choosePdfFile(
        this, QDir::home().filePath(printoutTitle() + QStringLiteral("-登記號碼%1.pdf").arg(number)));
    if (path.isEmpty()) return;
    QString error;
    if (!writePdf(path, &error)) {
        ErrorMsg(error);
        return;
    }
    ShowMsg(QStringLiteral("已存成 %1").arg(QDir::toNativeSeparators(path)));
}

bool TfmRegister::exportTo(const QString& path, QString* error) {
    ApplicationRecord record;
    if (!loadCurrent(record, error)) return false;
    const Result<> written = exportRecord(record, path);
    if (!written) *error = written.message();
    return written.ok();
}

void TfmRegister::exportSelected() {
    const qint64 number = currentNumber();
    // The number is padded to at least three digits: 57 proposes TWMCN057.MCN, while 1234 is not
    // cut and gives TWMCN1234.MCN.
    QString path = chooseExportFile(
        this, QDir::home().filePath(QStringLiteral("TWMCN%1.MCN").arg(number, 3, 10, QChar(u'0'))));
    if (path.isEmpty()) return;
    // The check ignores case, so a name ending in .mcn stays as it is, whereas list.txt becomes
    // list.txt.MCN.
    if (!path.endsWith(QLatin1String(".MCN"), Qt::CaseInsensitive)) path += QStringLiteral(".MCN");
    QString error;
    if (!exportTo(path, &error)) {
        ErrorMsg(error);
        return;
    }
    ShowMsg(QStringLiteral("匯出完畢：%1").arg(QDir::toNativeSeparators(path)));
}

void TfmRegister::showInstructions() {
    // The dialog lives on the stack and exec() blocks until it is closed. Its layout, text and
    // button are its children and are deleted along with it.
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("使用說明"));
    d.resize(560, 420);
    auto* layout = new QVBoxLayout(&d);
    auto* text = new QTextBrowser(&d);
    text->setHtml(instructionsText());
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("確定"), &d);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    d.exec();
}

TSummaryPage* TfmRegister::summaryPage() {
    if (summary_) return summary_;
    // Its own connection, opened on the page's worker thread as the signed-on clerk.
    RegisterSession* s = &session;
    summary_ = new TSummaryPage(
        [s](QString* error) { return s->openConnection(Purpose::Read, error); });
    summary_->setObjectName(QStringLiteral("SummaryPage"));
    const quint8 rights = session.user()->Role() ? session.user()->Role()->Rights() : 0;
    QString role = QStringLiteral("列印人");
    for (const ClerkRole& r : clerkRoles())
        if (r.rights == rights) role = QString::fromUtf16(r.name);
    summary_->printedBy = role + QStringLiteral("：") + session.clerk();
    // A bar's applications in the list of hits.
    summary_->showApplications = [this](const TSummaryPage::Hit& h) {
        if (queryApplications(h.from, h.to, h.status, h.clerk) && hitList_)
            mainPages_->setCurrentWidget(hitList_);
    };
    return summary_;
}

void TfmRegister::showSummary() {
    if (mainPages_) mainPages_->setCurrentWidget(summaryPage());
}

bool TfmRegister::queryApplications(const QString& from, const QString& to, const QString& status,
                                    const QString& clerk) {
    if (GetDBMode() != dmBrowse && GetDBMode() != dmQuery) {
        ErrorMsg(QStringLiteral("請先確認或取消目前的修改，再查詢統計的案件"));
        return false;
    }
    return guarded(this, [&] {
        if (GetDBMode() != dmQuery) NAV->ClickButton(tbbEnterQuery);
        // The window's own query: the values go into its query record as typed conditions,
        // bound when it runs; whatever else was typed there is cleared.
        TDataSet* d = master.DataSet();
        const QList<QPair<QString, QString>> values = {{QStringLiteral("received_roc"), from},
                                                       {QStringLiteral("recv_to"), to},
                                                       {QStringLiteral("status"), status},
                                                       {QStringLiteral("clerk"), clerk}};
        for (int i = 0; i < d->FieldCount(); ++i) {
            TField* f = d->Fields(i);
            if (!f->IsDataField()) continue;
            QVariant v;
            for (const auto& [name, value] : values)
                if (f->FieldName() == name && !value.isEmpty()) v = value;
            f->SetValue(v);
        }
        NAV->ClickButton(tbbExecQuery);
    });
}

}  // namespace rpt::reg
