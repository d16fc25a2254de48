// The register window as a clerk uses it from the keyboard and on a small screen, on both
// engines: the commands' keys and Tab order, the navigator in one row, the ends of the
// navigator, the status list, empty lists in query entry, the list of hits in step with the
// navigator, and the state the window shows after the register refused a save.
#include "RegisterKit.h"
#include "WindowFixture.h"
#include "WindowInput.h"

#include "framework/MessageBoxes.h"
#include "framework/QelNav.h"
#include "framework/THEdit.h"
#include "framework/data/QelUSER.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "framework/data/gui/UserLogonForm.h"
#include "platform/report/FontMap.h"
#include "register/RegisterLocation.h"
#include "register/RegisterTables.h"
#include "register/gui/HitList.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"
#include "reports/PrintController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace rpt::reg;

namespace {

using wintest::retype;
using wintest::shownTexts;

QString knownFile() {
    return QStringLiteral(RPT_TEST_DATA "/mcn_known_record.MCN");
}

struct Clerk {
    std::unique_ptr<RegisterSession> session;
    std::unique_ptr<TfmRegister> win;
    QString error;

    bool signOn(const QString& where, const QString& id) {
        const Result<Location> loc = parseWhere(where);
        if (!loc) return false;
        session = std::make_unique<RegisterSession>(*loc);
        if (!session->prepare(&error)) return false;
        TUserLogonForm form(session->user(), session->logon());
        AttachLogonForm(form, *session);
        form.edtID->setText(id);
        form.edtPWD->setText(u"pw"_s);
        form.btnLogon->click();
        if (form.result() == QDialog::Accepted) return true;
        error = shownTexts().join(u'|');
        return false;
    }
    bool open(QSize size = {1024, 740}) {
        win = std::make_unique<TfmRegister>(*session, QStringList{u"/opt/rpt/rpt1106-register"_s});
        win->setWindowState(Qt::WindowNoState);
        win->resize(size);
        win->open();
        win->show();
        QApplication::setActiveWindow(win.get());
        return QTest::qWaitForWindowActive(win.get());
    }
    void click(TButtonID id) { QTest::mouseClick(win->NAV->GetButton(id), Qt::LeftButton); }
    bool enabled(TButtonID id) const { return win->NAV->GetButton(id)->isEnabled(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : win.get(), k, m);
    }
};

#define NO_MESSAGES()                                                \
    do {                                                             \
        const QStringList said_ = shownTexts();                      \
        QVERIFY2(said_.isEmpty(), qPrintable(said_.join(u" | "_s))); \
    } while (false)

#define IMPORT_KNOWN(var)                                                               \
    do {                                                                                \
        const kit::CliResult r = kit::cli({u"import"_s, u"--db"_s, var.where(), knownFile()}); \
        QVERIFY2(r.exitCode == 0, r.err.constData());                                   \
    } while (false)

int g_test = 0;
QString clerk(const QString& name) {
    return kit::runClerk(u"u%1_%2"_s.arg(g_test).arg(name));
}

using windowfix::fillApplications;
using windowfix::testAccount;

#define REGISTER_WITH_CLERKS(var)                                                  \
    REGISTER_FRESH(var);                                                           \
    {                                                                              \
        const QString failed_ = windowfix::addClerks(                             \
            var.where(), var.isPostgres(),                                         \
            {{clerk(u"c1"_s), u"承辦"_s}, {clerk(u"c2"_s), u"承辦"_s}, {clerk(u"v1"_s), u"檢視"_s}}); \
        QVERIFY2(failed_.isEmpty(), qPrintable(failed_));                          \
    }


QString valueOf(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
}

}  // namespace

class TestRegisterWindowUse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        TfmBase::setSharedMemoryName(u"Tavilo Register Use Mem %1"_s.arg(::getpid()));
        InstallDataMessageBoxes();
        MessageService::setChineseEverywhere(true);
        report::installFontSubstitutes();
    }
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
        ++g_test;
    }

    // Every command beside the navigator has its key (in its tooltip and the instructions) and
    // Tab reaches it; the navigator's buttons stand in one row at 1024 pixels; the boxes are
    // titled with the program's name; a viewer's row has no gap where import was.
    void commandsFromTheKeyboard_data() { sqltest::addEngineRows(); }
    void commandsFromTheKeyboard() {
        REGISTER_WITH_CLERKS(e);
        IMPORT_KNOWN(e);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s)), qPrintable(c.error));
        QVERIFY(c.open());
        TfmRegister& w = *c.win;
        QCOMPARE(MessageService::applicationTitle(), TfmRegister::programTitle());

        // One row: every shown button of the navigator at the top, inside it.
        for (int i = 0; i < NavButtonCount; ++i) {
            QWidget* b = w.NAV->GetButton(TButtonID(i));
            if (!b->isVisible()) continue;
            QCOMPARE(b->y(), 0);
            QVERIFY(b->geometry().right() < w.NAV->width());
        }

        const struct {
            QPushButton* button;
            Qt::Key key;
        } commands[] = {{w.btnImport, Qt::Key_I}, {w.btnPrint, Qt::Key_P}, {w.btnPdf, Qt::Key_D},
                        {w.btnExport, Qt::Key_E}, {w.btnHelp, Qt::Key_H}, {w.btnSummary, Qt::Key_S}};
        // Tab from the first field reaches each of them.
        w.edNumber->setFocus();
        QList<QWidget*> reached;
        for (int i = 0; i < 80; ++i) {
            c.key(Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        for (const auto& cmd : commands) {
            QVERIFY2(reached.contains(cmd.button), qPrintable(cmd.button->text()));
            const QString alt = u"Alt+"_s + QKeySequence(cmd.key).toString();
            QVERIFY2(cmd.button->toolTip().contains(alt), qPrintable(cmd.button->toolTip()));
        }

        int imports = 0, pdfs = 0, exports = 0;
        TfmRegister::chooseImportFiles = [&](QWidget*) {
            ++imports;
            return QStringList();
        };
        TfmRegister::choosePdfFile = [&](QWidget*, const QString&) {
            ++pdfs;
            return QString();
        };
        TfmRegister::chooseExportFile = [&](QWidget*, const QString&) {
            ++exports;
            return QString();
        };
        w.edNumber->setFocus();
        // A button's key clicks it as the platform does, after a short show of the press.
        c.key(Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(imports, 1);
        c.key(Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(pdfs, 1);
        c.key(Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(exports, 1);
        c.key(Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(w.printer()->isPreviewOpen());
        w.printer()->closePreview();
        QApplication::setActiveWindow(&w);  // as the window manager does when the preview closes
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString instructions;
        // The button's key clicks it after a short show of the press: the box is looked for
        // until it is there.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                instructions = box->findChild<QTextBrowser*>()->toPlainText();
                box->close();
            }
        });
        poll.start(10);
        c.key(Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(!instructions.isEmpty());
        for (const auto& cmd : commands)
            QVERIFY(instructions.contains(u"Alt+"_s + QKeySequence(cmd.key).toString()));
        NO_MESSAGES();
        TfmRegister::chooseImportFiles = [](QWidget*) { return QStringList(); };

        // A viewer has no import: the row closes up.
        Clerk v;
        QVERIFY2(v.signOn(e.where(), clerk(u"v1"_s)), qPrintable(v.error));
        QVERIFY(v.open());
        QVERIFY(!v.win->btnImport->isVisible());
        QCOMPARE(v.win->btnPrint->x(), w.btnImport->x());
    }

    // The list of hits: the first page read, the application shown selected; the navigator
    // moves the selection, a chosen row moves the navigator; the indexed columns sort, the
    // others do not; a query's hits are the query's.
    void hitListFollowsNavigator_data() { sqltest::addEngineRows(); }
    void hitListFollowsNavigator() {
        REGISTER_WITH_CLERKS(e);
        QVERIFY(fillApplications(e.connect(), 120, e.isPostgres()));
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s)), qPrintable(c.error));
        TfmRegister::setWindowRows(40);  // the window holds part of the register
        QVERIFY(c.open());
        TfmRegister& w = *c.win;
        HitList* hits = w.hitList();
        HitListModel* m = hits->model();
        w.mainPages()->setCurrentWidget(hits);
        QCOMPARE(m->rowCount(), HitListModel::kPage);
        QVERIFY(!m->atEnd());
        QCOMPARE(hits->view()->currentIndex().row(), 0);
        c.click(tbbNext);
        QCOMPARE(w.currentNumber(), 2);
        QCOMPARE(m->numberAt(hits->view()->currentIndex().row()), 2);

        // Scrolled down: the next page; a row far down is shown by the navigator.
        hits->view()->scrollToBottom();
        QTRY_COMPARE(m->rowCount(), 2 * HitListModel::kPage);
        hits->view()->setCurrentIndex(m->index(89, 0));
        QCOMPARE(w.currentNumber(), m->numberAt(89));
        QCOMPARE(w.currentNumber(), 90);
        QCOMPARE(w.edCompany->Text(), u"公司90"_s);
        c.click(tbbPrior);
        QCOMPARE(m->numberAt(hits->view()->currentIndex().row()), 89);

        // Company, descending; the kind (no index) does not sort.
        QHeaderView* header = hits->view()->horizontalHeader();
        auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
        };
        clickHeader(HitListModel::Company);
        clickHeader(HitListModel::Company);
        QCOMPARE(m->sortColumn(), int(HitListModel::Company));
        QCOMPARE(m->sortOrder(), Qt::DescendingOrder);
        for (int r = 1; r < m->rowCount(); ++r)
            QVERIFY(m->data(m->index(r - 1, HitListModel::Company), Qt::DisplayRole).toString() >=
                    m->data(m->index(r, HitListModel::Company), Qt::DisplayRole).toString());
        clickHeader(HitListModel::Kind);
        QCOMPARE(m->sortColumn(), int(HitListModel::Company));
        QCOMPARE(header->sortIndicatorSection(), int(HitListModel::Company));

        // A query: its hits alone, all of them on the first page.
        c.click(tbbEnterQuery);
        wintest::type(w.edCompany, u"公司1"_s);
        c.click(tbbExecQuery);
        NO_MESSAGES();
        QCOMPARE(m->rowCount(), 1 + 10 + 21);
        QVERIFY(m->atEnd());
        QCOMPARE(m->numberAt(hits->view()->currentIndex().row()), w.currentNumber());
        hits->view()->setCurrentIndex(m->index(5, 0));
        QCOMPARE(w.currentNumber(), m->numberAt(5));
        TfmRegister::setWindowRows(1000);
        NO_MESSAGES();
    }

    // After the register refused a save (another clerk's change came first) the window says
    // so: modify mode, what OK and Cancel will do, no import; no internal name in any box.
    void refusedSaveState_data() { sqltest::addEngineRows(); }
    void refusedSaveState() {
        REGISTER_WITH_CLERKS(e);
        IMPORT_KNOWN(e);
        Clerk a, b;
        QVERIFY2(a.signOn(e.where(), clerk(u"c1"_s)), qPrintable(a.error));
        QVERIFY2(b.signOn(e.where(), clerk(u"c2"_s)), qPrintable(b.error));
        QVERIFY(a.open());
        QVERIFY(b.open());
        QApplication::setActiveWindow(a.win.get());
        a.click(tbbModify);
        retype(a.win->edStatus, u"審查中"_s);
        a.click(tbbOK);
        NO_MESSAGES();

        QApplication::setActiveWindow(b.win.get());
        QVERIFY(QTest::qWaitForWindowActive(b.win.get()));
        b.click(tbbModify);
        retype(b.win->edRemark, u"補件中"_s);
        b.click(tbbOK);
        const QStringList said = shownTexts();
        QVERIFY(!said.isEmpty());
        for (const QString& text : said) QVERIFY2(!text.contains(u"core"_s), qPrintable(text));
        TfmRegister& w = *b.win;
        QCOMPARE(w.panDBMode->Caption(), u"修改"_s);
        QVERIFY(w.panMsg->Caption().contains(u"確認"_s));
        QVERIFY(w.panMsg->Caption().contains(u"取消"_s));
        QVERIFY(!w.btnImport->isEnabled());
        QVERIFY(b.enabled(tbbOK));
        QVERIFY(b.enabled(tbbCancel));
        QVERIFY(!b.enabled(tbbNext));
        QCOMPARE(w.edRemark->Text(), u"補件中"_s);
        // OK again, knowingly: saved over the other clerk's change, and the window browses.
        b.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(e.connect(), u"SELECT status || '/' || remark FROM application"_s),
                 u"審查中/補件中"_s);
        QCOMPARE(w.panDBMode->Caption(), u"瀏覽"_s);
        QVERIFY(w.btnImport->isEnabled());
    }

    // The navigator's ends are the data set's; F10 puts the focus into the status, whose list
    // holds the four statuses; a query is typed with the lists empty; a long name shows its
    // start.
    void smallerThings_data() { sqltest::addEngineRows(); }
    void smallerThings() {
        REGISTER_WITH_CLERKS(e);
        QVERIFY(fillApplications(e.connect(), 3, e.isPostgres()));
        IMPORT_KNOWN(e);
        QSqlQuery(e.connect())
            .exec(u"UPDATE application SET company = '%1' WHERE regnum = 1"_s.arg(
                QString(80, QChar(u'名'))));
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s)), qPrintable(c.error));
        QVERIFY(c.open());
        TfmRegister& w = *c.win;
        QCOMPARE(w.edCompany->cursorPosition(), 0);
        QVERIFY(!c.enabled(tbbFirst));
        QVERIFY(!c.enabled(tbbPrior));
        QVERIFY(c.enabled(tbbNext));
        c.click(tbbLast);
        QCOMPARE(w.currentNumber(), 4);
        QVERIFY(!c.enabled(tbbNext));
        QVERIFY(!c.enabled(tbbLast));
        QVERIFY(c.enabled(tbbPrior));

        // F10: the focus in the status; its list of four; a status chosen is saved.
        w.edNumber->setFocus();
        c.key(Qt::Key_F10);
        QCOMPARE(w.GetDBMode(), dmModify);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edStatus));
        QStringList offered;
        QTimer::singleShot(0, this, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            for (QAction* a : menu->actions()) offered << a->text();
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        c.key(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(offered, statuses());
        QCOMPARE(w.edStatus->Text(), statuses().at(1));
        c.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(e.connect(), u"SELECT status FROM application WHERE regnum = 4"_s),
                 statuses().at(1));

        // Query entry: no application's lists beside the conditions; one hit: no way on.
        QVERIFY(w.factories.DataSet()->RecordCount() > 0);
        c.click(tbbEnterQuery);
        QVERIFY(!w.factories.DataSet()->Active() || w.factories.DataSet()->RecordCount() == 0);
        QVERIFY(!w.codes.DataSet()->Active() || w.codes.DataSet()->RecordCount() == 0);
        wintest::type(w.edRegno, u"12345678"_s);
        c.click(tbbExecQuery);
        NO_MESSAGES();
        QCOMPARE(w.currentNumber(), 4);
        QVERIFY(w.factories.DataSet()->RecordCount() > 0);
        for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast}) QVERIFY(!c.enabled(id));
        // One hit is no empty result: it can be changed.
        QVERIFY(c.enabled(tbbModify));
    }
};

QTEST_MAIN(TestRegisterWindowUse)
#include "test_RegisterWindowUse.moc"
