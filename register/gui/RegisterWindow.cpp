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
#include "register/RecordRows.h"
#include "register/RegisterImport.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"
#include "register/gui/RegisterSession.h"
#include "reports/CompositePrintout.h"
#include "reports/PrintController.h"

#include <QApplication>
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

const char* const kFileFields[] = {"received_roc", "recv_to", "kind",  "regno",
                                   "company",      "cname",   "clerk", "regnum"};

void setCommand(QObject* script, TSQLComm command, TSQLOperation op = soAND) {
    if (!script) return;
    script->setProperty("Command", int(command));
    script->setProperty("Operation", int(op));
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
        "<p>檢視 只能查詢；承辦 可查詢、匯入與修改；主管 另可刪除。</p>");
}

}  // namespace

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
    connection.setObjectName(QStringLiteral("connRegister"));
    connection.setConnectType(ctSockets);
    connection.setServerFactory(&session);
    connection.setComputerName(session.location().display());

    master.setObjectName(QStringLiteral("coreApplication"));
    master.setRemoteServer(&connection);
    master.setProviderName(RegisterSession::applicationProvider());
    // The register number links the details; the framework's conditions take integers but not
    // PostgreSQL's BIGINT, so it is read there as an integer (numbers stay far below 2^31).
    const QString number = session.isPostgres()
                               ? QStringLiteral("CAST(regnum AS INTEGER) AS regnum")
                               : QStringLiteral("regnum");
    baseSql_ = QStringLiteral("SELECT ") + number +
               QStringLiteral(
                   ", received_roc, received_roc AS recv_to, kind, regno, company, "
                   "cname, status, clerk, remark FROM application WHERE 1=1");
    master.setSQL(QStringList{baseSql_});
    master.setPacketRecords(50);
    master.setUSERMan(session.user());
    factories.setObjectName(QStringLiteral("coreFactories"));
    factories.setRemoteServer(&connection);
    factories.setProviderName(RegisterSession::factoriesProvider());
    factories.setSQL(QStringLiteral("SELECT ") + number +
                     QStringLiteral(", pos, regno, name, address FROM factories WHERE 1=0"));
    factories.setMaster(&master);
    factories.setMasterFields(QStringLiteral("regnum"));
    factories.setLinkFields(QStringLiteral("regnum"));
    factories.setPacketRecords(-1);
    series.setObjectName(QStringLiteral("coreSeries"));
    series.setRemoteServer(&connection);
    series.setProviderName(RegisterSession::seriesProvider());
    series.setSQL(QStringLiteral("SELECT ") + number +
                  QStringLiteral(", pos, model FROM series_models WHERE 1=0"));
    series.setMaster(&master);
    series.setMasterFields(QStringLiteral("regnum"));
    series.setLinkFields(QStringLiteral("regnum"));
    series.setPacketRecords(-1);
    // The other lists, each read when its page is shown.
    const struct {
        THrCore* core;
        const char* name;
        QString provider;
        const char* columns;
        const char* table;
    } others[] = {
        {&codes, "coreCodes", RegisterSession::codesProvider(), "code", "classification_codes"},
        {&reports, "coreReports", RegisterSession::reportsProvider(), "labno, reportno",
         "test_reports"},
        {&certificates, "coreCertificates", RegisterSession::certificatesProvider(),
         "certkind, certnumber, regdate", "certificates"},
    };
    for (const auto& o : others) {
        o.core->setObjectName(QLatin1String(o.name));
        o.core->setRemoteServer(&connection);
        o.core->setProviderName(o.provider);
        o.core->setSQL(QStringLiteral("SELECT ") + number + QStringLiteral(", pos, ") +
                       QLatin1String(o.columns) + QStringLiteral(" FROM ") +
                       QLatin1String(o.table) + QStringLiteral(" WHERE 1=0"));
        o.core->setMaster(&master);
        o.core->setMasterFields(QStringLiteral("regnum"));
        o.core->setLinkFields(QStringLiteral("regnum"));
        o.core->setPacketRecords(-1);
    }

    // The commands beside the navigator.
    auto* bar = new QWidget(panMain);
    bar->setGeometry(10, 6, 960, 34);
    auto button = [&](const QString& text, int x, int w, void (TfmRegister::*slot)()) {
        auto* b = new QPushButton(text, bar);
        b->setGeometry(x, 2, w, 30);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { guarded(this, [&] { (this->*slot)(); }); });
        return b;
    };
    btnImport = button(QStringLiteral("匯入申請檔"), 0, 110, &TfmRegister::importFiles);
    btnPrint = button(QStringLiteral("列印"), 120, 80, &TfmRegister::printSelected);
    btnPdf = button(QStringLiteral("PDF"), 210, 80, &TfmRegister::pdfSelected);
    btnExport = button(QStringLiteral("匯出申請檔"), 300, 110, &TfmRegister::exportSelected);
    btnHelp = button(QStringLiteral("說明"), 420, 80, &TfmRegister::showInstructions);

    const int lx = 10, lw = 110, ex = 125;
    int y = 50;
    label(QStringLiteral("登記號碼："), {lx, y, lw, 26});
    edNumber = edit(&master, panMain, QStringLiteral("regnum"), {ex, y, 120, 26}, 12);
    // The register number reaches one application directly.
    setCommand(edNumber->SQLScript(), scEqual);
    label(QStringLiteral("收件日期："), {270, y, 90, 26});
    edReceived = new THCoreDBDateEdit(panMain);
    edReceived->setGeometry(365, y, 110, 26);
    edReceived->setDataField(QStringLiteral("received_roc"));
    edReceived->setCore(&master);
    setCommand(edReceived->SQLScript(), scBigEqual);
    lbReceivedTo = label(QStringLiteral("至"), {485, y, 30, 26});
    edReceivedTo = new THCoreDBDateEdit(panMain);
    edReceivedTo->setGeometry(515, y, 110, 26);
    edReceivedTo->setDataField(QStringLiteral("recv_to"));
    edReceivedTo->setCore(&master);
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
    edCompany->SQLScript()->setProperty("PrefixAsRange", !session.isPostgres());
    y += 34;
    label(QStringLiteral("產品名稱："), {lx, y, lw, 26});
    edCName = edit(&master, panMain, QStringLiteral("cname"), {ex, y, 845, 26}, 250);
    y += 34;
    label(QStringLiteral("備    註："), {lx, y, lw, 26});
    edRemark = edit(&master, panMain, QStringLiteral("remark"), {ex, y, 845, 26}, 200);
    setCommand(edRemark->SQLScript(), scLIKE, soIgnore);
    for (THDBEdit* e : {edNumber, edKind, edRegno, edCompany, edCName, edClerk})
        e->StyleIO()->setControlType(ctDisplay);
    edReceived->StyleIO()->setControlType(ctDisplay);
    edReceivedTo->StyleIO()->setControlType(ctDisplay);
    edClerk->StyleIO()->setControlType(ctDisplay);
    y += 44;

    // The lists of the application, read-only.
    label(QStringLiteral("生產廠場"), {lx, y, 300, 24});
    label(QStringLiteral("系列型式"), {640, y, 300, 24});
    y += 26;
    gridFactories = new THDBCtrlGrid(panMain);
    gridFactories->setRowCount(6);
    gridFactories->setPanelHeight(32);
    gridFactories->setGeometry(lx, y, 620, 6 * 32);
    edit(&factories, gridFactories->Panel(), QStringLiteral("pos"), {2, 3, 40, 26}, 4);
    edit(&factories, gridFactories->Panel(), QStringLiteral("regno"), {46, 3, 100, 26}, 8);
    edit(&factories, gridFactories->Panel(), QStringLiteral("name"), {150, 3, 200, 26}, 120);
    edit(&factories, gridFactories->Panel(), QStringLiteral("address"), {354, 3, 240, 26}, 200);
    gridFactories->setCore(&factories);
    gridSeries = new THDBCtrlGrid(panMain);
    gridSeries->setRowCount(6);
    gridSeries->setPanelHeight(32);
    gridSeries->setGeometry(640, y, 330, 6 * 32);
    edit(&series, gridSeries->Panel(), QStringLiteral("pos"), {2, 3, 40, 26}, 4);
    edit(&series, gridSeries->Panel(), QStringLiteral("model"), {46, 3, 260, 26}, 200);
    gridSeries->setCore(&series);
    y += 6 * 32 + 12;
    pages = new QTabWidget(panMain);
    pages->setGeometry(lx, y, 960, 4 * 32 + 40);
    auto page = [&](const QString& title, THrCore* core,
                    std::initializer_list<std::tuple<const char*, int, int>> cols) {
        auto* grid = new THDBCtrlGrid(pages);
        grid->setRowCount(4);
        grid->setPanelHeight(32);
        int x = 2;
        edit(core, grid->Panel(), QStringLiteral("pos"), {x, 3, 40, 26}, 4);
        x += 44;
        for (const auto& [field, width, length] : cols) {
            if (qstrcmp(field, "regdate") == 0) {
                // A ROC date, shown as YYY/MM/DD.
                auto* date = new THCoreDBDateEdit(grid->Panel());
                date->setGeometry(x, 3, width, 26);
                date->setDataField(QLatin1String(field));
                date->setCore(core);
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
    connect(pages, &QTabWidget::currentChanged, this,
            [this] { guarded(this, [this] { followPage(); }); });

    // Applications enter the register only by import: no add or copy of a record here.
    NAV->setVisibleButtons(nbAllButtons & ~nbButton(tbbAdd) & ~nbButton(tbbCopyRecord));
    NAV->setDataTarget(std::make_unique<TCoreNavTarget>(&master));
    printer_->showError = [](const QString& text) { ErrorMsg(text); };
    AdoptControls();
    refreshCommands();
}

TfmRegister::~TfmRegister() {
    if (printer_->isPreviewOpen()) printer_->closePreview();
    // The controls go before the cores they are linked to.
    qDeleteAll(panMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    NAV->setDataTarget(nullptr);
    master.setUSERMan(nullptr);
}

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
        master.DataSet()->BeforePost = [](TDataSet* d) {
            TField* f = d->FindField(QStringLiteral("status"));
            if (f && !statuses().contains(f->AsString().trimmed()))
                throw EDatabaseError(QString::fromUtf16(msg::kBadStatus).arg(f->AsString()));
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
    for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates})
        if (TDataSet* dd = detail->DataSet(); dd && dd->Active())
            for (int i = 0; i < dd->FieldCount(); ++i) dd->Fields(i)->SetReadOnly(true);
}

void TfmRegister::followMaster() {
    TDataSet* d = master.DataSet();
    if (!d || !d->Active()) return;
    if (d->State() != dsBrowse) return;
    if (d->IsEmpty()) {
        for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates})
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
    pageNumber_ = 0;
    followPage();
}

THrCore* TfmRegister::pageCore() {
    switch (pages->currentIndex()) {
        case 0:
            return &codes;
        case 1:
            return &reports;
        case 2:
            return &certificates;
        default:
            return nullptr;
    }
}

void TfmRegister::followPage() {
    // Only the list on the page shown is read, once per application.
    const qint64 number = currentNumber();
    THrCore* core = pageCore();
    TDataSet* d = master.DataSet();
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
    if (query) lbKindName->clear();
    lockFileFields(!query);
    lbReceivedTo->setVisible(query);
    edReceivedTo->setVisible(query);
    refreshCommands();
}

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
        const QList<QPair<QString, QVariant>> typed = typedValues();
        m_refused = false;
        canActive = reread(currentNumber(), false, &typed);
    }
    if (canActive) canActive = slideBefore(id);
}

int& TfmRegister::windowRowsSetting() {
    static int rows = 1000;
    return rows;
}

bool TfmRegister::browsingAll() const {
    const QStringList& lines = master.SQL();
    if (lines.isEmpty()) return false;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !lines[i].startsWith(QLatin1String(" AND regnum >= ")))
            return false;
    return true;
}

bool TfmRegister::steady() const {
    TDataSet* d = master.DataSet();
    return d && d->Active() && d->State() == dsBrowse && !master.HasPendingChanges() &&
           browsingAll();
}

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
        if (standOn > 0 && !d->Locate(QStringLiteral("regnum"), {standOn})) d->First();
        followMaster();
    });
}

bool TfmRegister::slideBefore(TButtonID id) {
    if (!steady()) return true;
    const int rows = windowRowsSetting();
    const qint64 number = currentNumber();
    if (id == tbbFirst && lowBound_ > 0) return rebase(0, 0);
    if (id == tbbLast) {
        IAppServer* server = connection.AppServer();
        if (!server) return true;
        QSqlQuery q(server->database());
        if (!q.exec(QStringLiteral("SELECT max(regnum) FROM application")) || !q.next())
            return true;
        const qint64 last = q.value(0).toLongLong();
        // Only the records near the last one are read, not every one between.
        if (last - number > rows) return rebase(last - rows / 2, 0);
    }
    return true;
}

void TfmRegister::slideAfter(TButtonID id) {
    if (id != tbbNext || !steady()) return;
    TDataSet* d = master.DataSet();
    const int rows = windowRowsSetting();
    // Moving on: the records far behind the current one are let go (read again when Prior
    // comes back to them), so that paging through the register holds a bounded number.
    if (d->RecordCount() > 2 * rows && d->RecNo() > rows + rows / 2) {
        const qint64 number = currentNumber();
        rebase(number - rows / 2 > 1 ? number - rows / 2 : 0, number);
    }
}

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
    if (!session.isPostgres()) return true;
    QSqlQuery q(server->database());
    return q.exec(QStringLiteral("SELECT 1"));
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
        ShowMsg(ok ? QStringLiteral("已重新連線到登記資料庫") : QString());
        return ok;
    }
    // What the clerk typed into the current application is carried over to the same
    // application read again through the new connection.
    const bool editing = master.DataSet()->State() == dsEdit;
    const QList<QPair<QString, QVariant>> typed = typedValues();
    const bool ok = reread(currentNumber(), true, editing || !typed.isEmpty() ? &typed : nullptr);
    ShowMsg(ok ? QStringLiteral("已重新連線到登記資料庫") : QString());
    return ok;
}

bool TfmRegister::reread(qint64 number, bool reconnect,
                         const QList<QPair<QString, QVariant>>* typed) {
    TDataSet* d = master.DataSet();
    return guarded(this, [&] {
        if (d->State() == dsEdit || d->State() == dsInsert) d->Cancel();
        master.CancelChanges();
        for (THrCore* detail : {&factories, &series, &codes, &reports, &certificates})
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
    if (id == tbbOK) m_refused = master.HasPendingChanges();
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
    if (id == tbbExecQuery || id == tbbCancel) {
        lockFileFields(true);
        followMaster();
    }
    slideAfter(id);
    refreshCommands();
}

void TfmRegister::refreshCommands() {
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
    Importer importer(*c, session.clerk());
    int registered = 0, skipped = 0, refused = 0;
    QStringList refusals;
    qint64 last = 0;
    for (int i = 0; i < paths.size(); ++i) {
        ShowMsg(QStringLiteral("匯入中 (%1/%2)：%3")
                    .arg(i + 1)
                    .arg(paths.size())
                    .arg(QFileInfo(paths[i]).fileName()));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const ImportOutcome o = importer.importFile(paths[i]);
        switch (o.result) {
            case ImportResult::Registered:
                ++registered;
                last = o.number;
                break;
            case ImportResult::Skipped:
                ++skipped;
                break;
            case ImportResult::Refused:
                ++refused;
                refusals << QFileInfo(paths[i]).fileName() + QStringLiteral("：") + o.message;
                break;
        }
        if (o.databaseLost) break;
    }
    const QString summary = QStringLiteral("匯入完成：登記 %1 件，略過 %2 件，無法登記 %3 件")
                                .arg(registered)
                                .arg(skipped)
                                .arg(refused);
    ShowMsg(summary);
    if (registered > 0) {
        // The new applications are shown; the clerk stands on the last one registered.
        guarded(this, [&] {
            master.Close();
            master.Open();
            lockFileFields(true);
            TDataSet* d = master.DataSet();
            // Moving past the last row read fetches the next packet.
            while (currentNumber() != last && !d->Eof()) d->Next();
            followMaster();
        });
    }
    refreshCommands();
    // The files that could not be registered, once the new ones are shown.
    if (!refusals.isEmpty()) ErrorMsg(summary + u'\n' + refusals.join(u'\n'));
    return summary;
}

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
    return loadRecord(*c, number, record, &kept, error);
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
    printer_->print(*printRecord_, this);
    if (printer_->preview()) printer_->preview()->setWindowTitle(QStringLiteral("預覽列印"));
}

bool TfmRegister::writePdf(const QString& path, QString* error) {
    ApplicationRecord record;
    if (!loadCurrent(record, error)) return false;
    return renderPdf(record, path, error);
}

void TfmRegister::pdfSelected() {
    const qint64 number = currentNumber();
    const QString path =
        choosePdfFile(this, QDir::home().filePath(QStringLiteral("登記%1.pdf").arg(number)));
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
    return loadCurrent(record, error) && exportRecord(record, path, error);
}

void TfmRegister::exportSelected() {
    const qint64 number = currentNumber();
    QString path = chooseExportFile(
        this, QDir::home().filePath(QStringLiteral("TWMCN%1.MCN").arg(number, 3, 10, QChar(u'0'))));
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".MCN"), Qt::CaseInsensitive)) path += QStringLiteral(".MCN");
    QString error;
    if (!exportTo(path, &error)) {
        ErrorMsg(error);
        return;
    }
    ShowMsg(QStringLiteral("匯出完畢：%1").arg(QDir::toNativeSeparators(path)));
}

void TfmRegister::showInstructions() {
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

}  // namespace rpt::reg
