// The clerks' register window on both engines: the first supervisor of an empty register file;
// a clerk signs on, imports two files, finds one by a company prefix, changes its status and
// saves (seen from a second connection); a viewer has no buttons to change anything and, on
// PostgreSQL, the server refuses a change sent anyway; two clerks changing one application:
// the second gets the reconcile message and keeps what was typed; printing the selected
// application gives the pages of rpt1106-cli pdf of its file.
#include "PgCluster.h"
#include "RegisterKit.h"
#include "WindowFixture.h"
#include "WindowInput.h"

#include "app/core/RecordTables.h"
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/QelUSER.h"
#include "framework/data/SecretText.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "framework/data/gui/UserChangePWDForm.h"
#include "framework/data/gui/UserLogonForm.h"
#include "platform/report/FontMap.h"
#include "register/RegisterLocation.h"
#include "register/RegisterTables.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"
#include "reports/PrintController.h"

#include <QCryptographicHash>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace rpt::reg;

namespace {

using wintest::retype;
using wintest::shownTexts;
using wintest::type;

QString knownFile() {
    return QStringLiteral(RPT_TEST_DATA "/mcn_known_record.MCN");
}

// A clerk signed on through the logon dialog, with the register window open.
struct Clerk {
    std::unique_ptr<RegisterSession> session;
    std::unique_ptr<TfmRegister> win;
    QString error;

    bool signOn(const QString& where, const QString& id, const QString& password) {
        const Result<Location> loc = parseWhere(where);
        if (!loc) return false;
        session = std::make_unique<RegisterSession>(*loc);
        if (!session->prepare(&error)) return false;
        TUserLogonForm form(session->user(), session->logon());
        AttachLogonForm(form, *session);
        form.edtID->setText(id);
        form.edtPWD->setText(password);
        form.btnLogon->click();
        if (form.result() != QDialog::Accepted) {
            error = shownTexts().join(u'|');
            return false;
        }
        return true;
    }
    bool open() {
        win = std::make_unique<TfmRegister>(*session, QStringList{u"/opt/rpt/rpt1106-register"_s});
        win->open();
        win->show();
        QApplication::setActiveWindow(win.get());
        return QTest::qWaitForWindowActive(win.get());
    }
    void click(TButtonID id) { QTest::mouseClick(win->NAV->GetButton(id), Qt::LeftButton); }
    int count() const { return win->master.DataSet()->RecordCount(); }
};

#define NO_MESSAGES()                                                \
    do {                                                             \
        const QStringList said_ = shownTexts();                      \
        QVERIFY2(said_.isEmpty(), qPrintable(said_.join(u" | "_s))); \
    } while (false)

// A clerk's name of this test function in this run: database users are shared by the whole
// cluster.
int g_test = 0;
QString clerk(const QString& name) {
    return kit::runClerk(u"w%1_%2"_s.arg(g_test).arg(name));
}

// The register of the row's engine with the clerks c1, c2 (承辦), v1 (檢視) and m1, m2 (主管).
using windowfix::fillApplications;
using windowfix::testAccount;

#define REGISTER_WITH_CLERKS(var)                                                  \
    REGISTER_FRESH(var);                                                           \
    {                                                                              \
        const QString failed_ = windowfix::addClerks(                             \
            var.where(), var.isPostgres(),                                         \
            {{clerk(u"c1"_s), u"承辦"_s}, {clerk(u"c2"_s), u"承辦"_s}, {clerk(u"v1"_s), u"檢視"_s},                    \
          {clerk(u"m1"_s), u"主管"_s}, {clerk(u"m2"_s), u"主管"_s}}); \
        QVERIFY2(failed_.isEmpty(), qPrintable(failed_));                          \
    }


// Ends every server session of the database user, as an administrator would; how many (-1
// when the server refused).
int endSessionsOf(QSqlDatabase admin, const QString& user) {
    QSqlQuery q(admin);
    q.prepare(
        u"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = ?"_s);
    q.addBindValue(user);
    if (!q.exec() || !q.next()) {
        qWarning() << q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

QString valueOf(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : QString();
}

// The pages of a PDF as what draws them: its streams (page contents, fonts, images) in order
// of their bytes, and the number of pages. Two writings of the same pages may number and order
// their objects differently (a process embeds its fonts in the order it first used them).
struct PdfPages {
    int pages = 0;
    QList<QByteArray> streams;
    bool operator==(const PdfPages&) const = default;
};
PdfPages pdfPages(const QString& path) {
    const QByteArray bytes = kit::readAll(path);
    PdfPages p;
    p.pages = int(bytes.count("/Type /Page\n"));
    for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at)) {
        const qsizetype start = at + 7;
        const qsizetype end = bytes.indexOf("\nendstream", start);
        if (end < 0) break;
        p.streams << bytes.mid(start, end - start);
        at = end + 10;
    }
    std::sort(p.streams.begin(), p.streams.end());
    return p;
}

}  // namespace

class TestRegisterWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        TfmBase::setSharedMemoryName(u"Tavilo Register Window Mem %1"_s.arg(::getpid()));
        InstallDataMessageBoxes();
        MessageService::setChineseEverywhere(true);  // as the program does
        report::installFontSubstitutes();            // as the program and rpt1106-cli pdf do
        TfmRegister::chooseImportFiles = [](QWidget*) { return QStringList(); };
    }
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
        ++g_test;
    }

    // An empty register file: its schema is made and the first supervisor is made with a
    // password chosen then; a wrong password does not sign on, the chosen one does.
    void firstStartMakesSupervisor() {
        QTemporaryDir tmp;
        Location where = *parseWhere(tmp.filePath(u"reg.sqlite"_s));
        QString error;
        // A path of --db names an existing register; the user's own is made on first use.
        QVERIFY(!RegisterSession(where).prepare(&error));
        QVERIFY2(error.startsWith(u"登記資料庫不存在："_s), qPrintable(error));
        QVERIFY(!QFile::exists(where.sqlitePath));
        where.sqliteCreate = true;
        RegisterSession session(where);
        QVERIFY2(session.prepare(&error), qPrintable(error));
        QVERIFY(session.needsFirstSupervisor());
        TFirstSupervisorForm first(session);
        first.edtID->setText(u"boss"_s);
        first.edtP1->setText(u"secret"_s);
        first.edtP2->setText(u"other"_s);
        first.btnOK->click();
        QCOMPARE(first.result(), int(QDialog::Rejected));
        // The program's boxes are Chinese throughout, title and buttons too.
        const QList<ShownMessage> shown = MessageService::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, u"錯誤"_s);
        QCOMPARE(shown[0].captions, QStringList{u"確定"_s});
        QVERIFY(session.needsFirstSupervisor());
        first.edtP1->setText(u"secret"_s);
        first.edtP2->setText(u"secret"_s);
        first.btnOK->click();
        QCOMPARE(first.result(), int(QDialog::Accepted));
        QVERIFY(!session.needsFirstSupervisor());
        QVERIFY(!session.Logon(u"boss"_s, u"wrong"_s).ok);
        QVERIFY(!session.signedOn());
        const TLogonResult ok = session.Logon(u"boss"_s, u"secret"_s);
        QVERIFY2(ok.ok, qPrintable(ok.message));
        QCOMPARE(session.user()->Role()->Rights(), quint8(urAll));
    }

    // From the sign-on to the session's end the program cannot be dumped (a core file would
    // hold the typed password); on PostgreSQL the password is held, in its locked place, for the
    // connections the window makes later, and is enough for them.
    void notDumpableWhileSignedOn_data() { sqltest::addEngineRows(); }
    void notDumpableWhileSignedOn() {
        REGISTER_WITH_CLERKS(e);
        QVERIFY(SecretText::processDumpable());
        {
            RegisterSession session(*parseWhere(e.where()));
            QString error;
            QVERIFY2(session.prepare(&error), qPrintable(error));
            QVERIFY(!SecretText::processDumpable());
            QVERIFY(session.Logon(clerk(u"c1"_s), u"pw"_s).ok);
            QCOMPARE(session.holdsPassword(), e.isPostgres());
            QVERIFY2(session.openConnection(Purpose::Write, &error), qPrintable(error));
            QVERIFY(!SecretText::processDumpable());
        }
        QVERIFY(SecretText::processDumpable());
    }

    // "變更密碼" signs on and then changes the password; the next sign-on takes the new one.
    void changePassword_data() { sqltest::addEngineRows(); }
    void changePassword() {
        REGISTER_WITH_CLERKS(e);
        const Result<Location> loc = parseWhere(e.where());
        RegisterSession session(*loc);
        QString error;
        QVERIFY2(session.prepare(&error), qPrintable(error));
        TUserLogonForm form(session.user(), session.logon());
        AttachLogonForm(form, session);
        form.edtID->setText(clerk(u"c1"_s));
        form.edtPWD->setText(u"pw"_s);
        bool changed = false;
        QTimer::singleShot(0, [&] {
            auto* change = form.findChild<TUserChangePWDForm*>();
            QVERIFY(change);
            change->edtP1->setText(u"new2"_s);
            change->edtP2->setText(u"new2"_s);
            change->btnOK->click();
            changed = change->result() == QDialog::Accepted;
            if (change->isVisible()) change->reject();
        });
        form.btnModify->click();
        QVERIFY(changed);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(session.signedOn());
        QCOMPARE(shownTexts(), QStringList{u"密碼已變更！"_s});
        if (e.isPostgres()) {
            QSqlQuery q(e.connect());
            q.prepare(u"SELECT rolpassword IS NOT NULL FROM pg_authid WHERE rolname = ?"_s);
            q.addBindValue(clerk(u"c1"_s));
            QVERIFY(q.exec() && q.next() && q.value(0).toBool());
        } else {
            RegisterSession again(*loc);
            QVERIFY(again.prepare(&error));
            QVERIFY(!again.Logon(clerk(u"c1"_s), u"pw"_s).ok);
            QVERIFY(again.Logon(clerk(u"c1"_s), u"new2"_s).ok);
        }
    }

    void importFindModify_data() { sqltest::addEngineRows(); }
    void importFindModify() {
        REGISTER_WITH_CLERKS(e);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s), u"pw"_s), qPrintable(c.error));
        QCOMPARE(c.session->user()->Role()->Rights(), quint8(urAdd | urModify | urQuery));
        QVERIFY(c.open());
        QVERIFY2(c.win->windowTitle().contains(u"　連線AP："_s), qPrintable(c.win->windowTitle()));
        QCOMPARE(c.count(), 0);

        QTemporaryDir tmp;
        const QString generated = kit::writeGenerated(tmp.path(), 2);
        TfmRegister::chooseImportFiles = [&](QWidget*) {
            return QStringList{knownFile(), generated};
        };
        QTest::mouseClick(c.win->btnImport, Qt::LeftButton);
        TfmRegister::chooseImportFiles = [](QWidget*) { return QStringList(); };
        NO_MESSAGES();
        QCOMPARE(c.win->panMsg->Caption(), u"匯入完成：登記 2 件，略過 0 件，無法登記 0 件"_s);
        QCOMPARE(c.count(), 2);
        QCOMPARE(c.win->importPaths({knownFile()}),
                 u"匯入完成：登記 0 件，略過 1 件，無法登記 0 件"_s);

        c.click(tbbEnterQuery);
        QCOMPARE(c.win->panDBMode->Caption(), u"查詢"_s);
        QVERIFY(c.win->edReceivedTo->isVisible());
        type(c.win->edCompany, u"許功蓋電"_s);
        c.click(tbbExecQuery);
        NO_MESSAGES();
        QCOMPARE(c.count(), 1);
        QCOMPARE(c.win->edRegno->Text(), u"12345678"_s);
        QCOMPARE(c.win->lbKindName->text(), rpt::kindCaption(3));
        QCOMPARE(c.win->factories.DataSet()->RecordCount(), 2);
        // The other lists: the page shown is read, another one when its page is chosen.
        QCOMPARE(c.win->codes.DataSet()->RecordCount(), 2);
        QVERIFY(!c.win->reports.DataSet()->Active());
        c.win->pages->setCurrentIndex(1);
        QCOMPARE(c.win->reports.DataSet()->RecordCount(), 1);
        c.win->pages->setCurrentIndex(2);
        QCOMPARE(c.win->certificates.DataSet()->FindField(u"certnumber"_s)->AsString(),
                 u"EMC-123"_s);
        c.win->pages->setCurrentIndex(0);
        QVERIFY(!c.win->edReceivedTo->isVisible());

        // The received file's fields refuse typing; the status takes it.
        c.click(tbbModify);
        type(c.win->edCompany, u"X"_s);
        QVERIFY(c.win->edCompany->Text().startsWith(u"許功蓋電子"_s));
        retype(c.win->edStatus, u"完成"_s);
        c.click(tbbOK);
        QVERIFY2(shownTexts().join(u'|').contains(u"狀態必須是 收件、審查中、核准 或 退件"_s),
                 "an unknown status is refused");
        retype(c.win->edStatus, u"審查中"_s);
        c.click(tbbOK);
        NO_MESSAGES();
        QSqlDatabase other = e.connect();
        QCOMPARE(valueOf(other, u"SELECT status FROM application WHERE regno = '12345678'"_s),
                 u"審查中"_s);

        // A query by received date from / to: today's registrations, and none before.
        const QString today = valueOf(other, u"SELECT received_roc FROM application"_s);
        c.click(tbbEnterQuery);
        type(c.win->edReceived, today);
        type(c.win->edReceivedTo, today);
        c.click(tbbExecQuery);
        QCOMPARE(c.count(), 2);
        c.click(tbbEnterQuery);
        type(c.win->edReceivedTo, u"1000101"_s);
        c.click(tbbExecQuery);
        QCOMPARE(c.count(), 0);
        NO_MESSAGES();

        // By register number, one and then another: the same query with another value typed
        // reads the register again.
        for (const char* which : {"min", "max"}) {
            const qint64 number =
                valueOf(other, u"SELECT %1(regnum) FROM application"_s.arg(QLatin1String(which)))
                    .toLongLong();
            c.click(tbbEnterQuery);
            type(c.win->edNumber, QString::number(number));
            c.click(tbbExecQuery);
            NO_MESSAGES();
            QCOMPARE(c.count(), 1);
            QCOMPARE(c.win->currentNumber(), number);
        }
    }

    // Paging through the whole register one application at a time, forward and back: every
    // step lands on the next (previous) number, and the records held stay bounded.
    void pagingHoldsABoundedWindow_data() { sqltest::addEngineRows(); }
    void pagingHoldsABoundedWindow() {
        REGISTER_WITH_CLERKS(e);
        QSqlDatabase admin = e.connect();
        QVERIFY2(fillApplications(admin, 300, e.isPostgres()),
                 qPrintable(admin.lastError().text()));
        TfmRegister::setWindowRows(40);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"v1"_s), u"pw"_s), qPrintable(c.error));
        c.win =
            std::make_unique<TfmRegister>(*c.session, QStringList{u"/opt/rpt/rpt1106-register"_s});
        c.win->master.setPacketRecords(10);
        c.win->open();
        TDataSet* d = c.win->master.DataSet();
        int most = 0;
        for (qint64 n = 2; n <= 300; ++n) {
            c.win->NAV->ClickButton(tbbNext);
            QCOMPARE(c.win->currentNumber(), n);
            most = std::max(most, d->RecordCount());
        }
        QVERIFY(c.win->lowBound() > 0);
        QVERIFY2(most <= 2 * 40 + 10, qPrintable(QString::number(most)));
        for (qint64 n = 299; n >= 1; --n) {
            c.win->NAV->ClickButton(tbbPrior);
            QCOMPARE(c.win->currentNumber(), n);
            most = std::max(most, d->RecordCount());
        }
        QVERIFY2(most <= 2 * 40 + 10, qPrintable(QString::number(most)));
        QCOMPARE(c.win->lowBound(), 0);
        c.win->NAV->ClickButton(tbbLast);
        QCOMPARE(c.win->currentNumber(), 300);
        QVERIFY(d->RecordCount() <= 40);
        c.win->NAV->ClickButton(tbbFirst);
        QCOMPARE(c.win->currentNumber(), 1);
        // A query replaces the bound: every match, from the first.
        c.win->NAV->ClickButton(tbbLast);
        c.win->NAV->ClickButton(tbbEnterQuery);
        type(c.win->edCompany, u"公司29"_s);
        c.win->NAV->ClickButton(tbbExecQuery);
        QCOMPARE(c.win->currentNumber(), 29);
        c.win->NAV->ClickButton(tbbLast);
        QCOMPARE(d->RecordCount(), 11);  // 29, 290 to 299
        QCOMPARE(c.win->currentNumber(), 299);
        QCOMPARE(c.win->lowBound(), 0);
        NO_MESSAGES();
        TfmRegister::setWindowRows(1000);
    }

    // The status rule in the window: a clerk's decision is refused in Chinese and nothing is
    // saved; the clerk's own step is saved and shown on the history page, by the clerk.
    void statusStepsInWindow_data() { sqltest::addEngineRows(); }
    void statusStepsInWindow() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s), u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        QCOMPARE(c.win->edStatus->toolTip(), u"可改為：審查中"_s);
        c.click(tbbModify);
        retype(c.win->edStatus, u"核准"_s);
        c.click(tbbOK);
        QVERIFY2(shownTexts().join(u'|').contains(u"核准與退件只能由主管決定"_s),
                 "a clerk's decision is refused");
        QCOMPARE(valueOf(e.connect(), u"SELECT status FROM application"_s), u"收件"_s);
        retype(c.win->edStatus, u"審查中"_s);
        c.click(tbbOK);
        NO_MESSAGES();
        c.win->pages->setCurrentIndex(3);
        TDataSet* h = c.win->history.DataSet();
        QVERIFY(h->Active());
        QCOMPARE(h->RecordCount(), 1);
        QCOMPARE(h->FindField(u"old_status"_s)->AsString() + u'>' +
                     h->FindField(u"new_status"_s)->AsString() + u' ' +
                     h->FindField(u"db_user"_s)->AsString(),
                 u"收件>審查中 "_s + clerk(u"c1"_s));
        QCOMPARE(valueOf(e.connect(), u"SELECT count(*) FROM status_history"_s), u"1"_s);
    }

    // The supervisor deletes an application in the window: its lists go with it and the
    // history keeps a row of the deletion, by the supervisor.
    void chiefDeletes_data() { sqltest::addEngineRows(); }
    void chiefDeletes() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk m;
        QVERIFY2(m.signOn(e.where(), clerk(u"m1"_s), u"pw"_s), qPrintable(m.error));
        QVERIFY(m.open());
        QCOMPARE(m.count(), 1);
        MessageService::queueAnswer(mrOk);
        m.click(tbbDelete);
        const QStringList said = shownTexts();
        QSqlDatabase other = e.connect();
        QVERIFY2(valueOf(other, u"SELECT count(*) FROM application"_s) == u"0"_s,
                 qPrintable(said.join(u" | "_s)));
        QCOMPARE(valueOf(other, u"SELECT count(*) FROM factories"_s), u"0"_s);
        QCOMPARE(valueOf(other, u"SELECT event || ' ' || db_user FROM status_history"_s),
                 u"delete "_s + clerk(u"m1"_s));
    }

    void viewerCannotModify_data() { sqltest::addEngineRows(); }
    void viewerCannotModify() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk v;
        QVERIFY2(v.signOn(e.where(), clerk(u"v1"_s), u"pw"_s), qPrintable(v.error));
        QVERIFY(v.open());
        QCOMPARE(v.count(), 1);
        const TVisibleButtons shown = v.win->NAV->VisibleButtons();
        for (TButtonID id : {tbbAdd, tbbCopyRecord, tbbModify, tbbDelete, tbbOK})
            QVERIFY2(!(shown & nbButton(id)), qPrintable(QString::number(int(id))));
        QVERIFY(shown & nbButton(tbbEnterQuery));
        QVERIFY(!v.win->btnImport->isVisible());
        QTest::keyClick(v.win->edStatus, Qt::Key_A);
        QCOMPARE(v.win->NAV->DBMode(), dmBrowse);
        if (e.isPostgres()) {
            QString error;
            std::unique_ptr<Connection> conn = v.session->openConnection(Purpose::Write, &error);
            QVERIFY2(conn, qPrintable(error));
            QSqlQuery q(conn->db());
            QVERIFY(!q.exec(u"UPDATE application SET status = '核准'"_s));
            QVERIFY2(q.lastError().text().contains(u"permission denied"_s),
                     qPrintable(q.lastError().text()));
            // Rights of the data side widened by hand: the status rule still refuses the step,
            // in Chinese (and the server would, as above).
            v.session->user()->setRights(urAll);
            TDataSet* d = v.win->master.DataSet();
            guarded(v.win.get(), [&] {
                d->Edit();
                d->FindField(u"status"_s)->SetText(u"核准"_s);
                d->Post();
                v.win->master.TransactSave();
            });
            const QStringList said = shownTexts();
            QVERIFY2(said.join(u'|').contains(u"檢視人員不能變更申請案的狀態或備註"_s),
                     qPrintable(said.join(u" | "_s)));
            d->Cancel();
            QCOMPARE(valueOf(e.connect(), u"SELECT status FROM application"_s), u"收件"_s);
        }
    }

    void twoClerksOneApplication_data() { sqltest::addEngineRows(); }
    void twoClerksOneApplication() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk a, b;
        QVERIFY2(a.signOn(e.where(), clerk(u"m1"_s), u"pw"_s), qPrintable(a.error));
        QVERIFY2(b.signOn(e.where(), clerk(u"m2"_s), u"pw"_s), qPrintable(b.error));
        QVERIFY(a.open());
        QVERIFY(b.open());
        QApplication::setActiveWindow(a.win.get());
        a.click(tbbModify);
        retype(a.win->edStatus, u"核准"_s);
        a.click(tbbOK);
        NO_MESSAGES();

        QApplication::setActiveWindow(b.win.get());
        QVERIFY(QTest::qWaitForWindowActive(b.win.get()));
        b.click(tbbModify);
        retype(b.win->edRemark, u"補件中"_s);
        retype(b.win->edStatus, u"退件"_s);
        // A refused save is told once, by the reconcile dialog: no second box follows it.
        const auto toldOnce = [] {
            const QStringList said = shownTexts();
            return said.size() == 1 &&
                           said.first().startsWith(u"資料已被其他使用者異動,資料無法更新,"_s)
                       ? QString()
                       : said.join(u" | "_s);
        };
        b.click(tbbOK);
        const QString said = toldOnce();
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(b.win->edRemark->Text(), u"補件中"_s);
        QCOMPARE(b.win->edStatus->Text(), u"退件"_s);
        QSqlDatabase other = e.connect();
        QCOMPARE(valueOf(other, u"SELECT status FROM application"_s), u"核准"_s);
        QCOMPARE(valueOf(other, u"SELECT remark FROM application"_s), QString());
        // Saved again, knowingly: the typed values go onto the application as it is now.
        b.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(other, u"SELECT status || '/' || remark FROM application"_s),
                 u"退件/補件中"_s);

        // Cancel instead gives the change up and shows the application as the register holds it.
        QApplication::setActiveWindow(a.win.get());
        a.click(tbbModify);
        retype(a.win->edStatus, u"審查中"_s);
        a.click(tbbOK);  // the first clerk's copy is older than the second clerk's save
        QVERIFY2(toldOnce().isEmpty(), "the refusal told once");
        a.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(other, u"SELECT status || '/' || remark FROM application"_s),
                 u"審查中/補件中"_s);
        QApplication::setActiveWindow(b.win.get());
        b.click(tbbModify);
        retype(b.win->edStatus, u"核准"_s);
        b.click(tbbOK);
        QVERIFY2(toldOnce().isEmpty(), "the refusal told once");
        MessageService::queueAnswer(mrYes);
        b.click(tbbCancel);
        QCOMPARE(shownTexts(), QStringList{THCoreNavigator::CancelQuestion()});
        QCOMPARE(b.win->edStatus->Text(), u"審查中"_s);
        QCOMPARE(b.win->edRemark->Text(), u"補件中"_s);
        QCOMPARE(b.win->NAV->DBMode(), dmBrowse);
    }

    // The clerk's connection is cut (the server ended it) while an application is being
    // changed: the save makes a new connection, reads the application again and applies what
    // was typed.
    void lostConnection_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("postgres") << sqltest::kPostgres;
    }
    void lostConnection() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"m1"_s), u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        c.click(tbbModify);
        retype(c.win->edStatus, u"核准"_s);
        retype(c.win->edRemark, u"連線中斷前輸入"_s);
        QSqlDatabase admin = e.connect();
        QVERIFY(endSessionsOf(admin, clerk(u"m1"_s)) >= 1);
        c.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(admin, u"SELECT status || '/' || remark FROM application"_s),
                 u"核准/連線中斷前輸入"_s);
        QCOMPARE(c.win->edRemark->Text(), u"連線中斷前輸入"_s);
        QCOMPARE(c.win->NAV->DBMode(), dmBrowse);
    }

    // The connection is lost while a query is typed: the query runs through a new connection by
    // the conditions typed.
    void lostConnectionInQuery_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("postgres") << sqltest::kPostgres;
    }
    void lostConnectionInQuery() {
        REGISTER_WITH_CLERKS(e);
        QTemporaryDir tmp;
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile(),
                           kit::writeGenerated(tmp.path(), 2)})
                     .exitCode,
                 0);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"c1"_s), u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        QCOMPARE(c.count(), 2);
        c.click(tbbLast);  // on the other application: the query must not find it
        QVERIFY(c.win->edRegno->Text() != u"12345678"_s);
        c.click(tbbEnterQuery);
        type(c.win->edCompany, u"許功蓋電"_s);
        QSqlDatabase admin = e.connect();
        QVERIFY(endSessionsOf(admin, clerk(u"c1"_s)) >= 1);
        c.click(tbbExecQuery);
        NO_MESSAGES();
        QCOMPARE(c.win->NAV->DBMode(), dmBrowse);
        QCOMPARE(c.count(), 1);
        QCOMPARE(c.win->edRegno->Text(), u"12345678"_s);
        QCOMPARE(c.win->factories.DataSet()->RecordCount(), 2);
    }

    // The server list's first host does not answer: the sign-on and the window's connection go
    // on to the next one.
    void deadFirstHost_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("postgres") << sqltest::kPostgres;
    }
    void deadFirstHost() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 dead = probe.serverPort();
        probe.close();
        QString where = e.where();
        where.insert(where.indexOf(u'@') + 1, u"127.0.0.1:%1,"_s.arg(dead));
        Clerk c;
        QVERIFY2(c.signOn(where, clerk(u"m1"_s), u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        const QString caption = c.win->windowTitle();
        QVERIFY2(caption.contains(u"　連線AP："_s) && !caption.contains(QString::number(dead)),
                 qPrintable(caption));
        c.click(tbbModify);
        retype(c.win->edStatus, u"核准"_s);
        c.click(tbbOK);
        NO_MESSAGES();
        QCOMPARE(valueOf(e.connect(), u"SELECT status FROM application"_s), u"核准"_s);
    }

    void printSelected_data() { sqltest::addEngineRows(); }
    void printSelected() {
        REGISTER_WITH_CLERKS(e);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, e.where(), knownFile()}).exitCode, 0);
        Clerk c;
        QVERIFY2(c.signOn(e.where(), clerk(u"v1"_s), u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        QTemporaryDir tmp;
        const QString fromWindow = tmp.filePath(u"window.pdf"_s);
        const QString fromCli = tmp.filePath(u"cli.pdf"_s);
        QString proposed;
        TfmRegister::choosePdfFile = [&](QWidget*, const QString& name) {
            proposed = name;
            return fromWindow;
        };
        QTest::mouseClick(c.win->btnPdf, Qt::LeftButton);
        NO_MESSAGES();
        // The PDF names the application: the printout's name and its register number, in the
        // document's title and in the name proposed for the file.
        const QString number = valueOf(e.connect(), u"SELECT regnum FROM application"_s);
        QCOMPARE(QFileInfo(proposed).fileName(), u"商品型式認可申請書-登記號碼%1.pdf"_s.arg(number));
        QProcess info;
        info.start(u"pdfinfo"_s, {fromWindow});
        QVERIFY(info.waitForFinished(20000) && info.exitCode() == 0);
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(infoText.contains(
                     QRegularExpression(u"^Title: +商品型式認可申請書 - 登記號碼 %1$"_s.arg(number),
                                        QRegularExpression::MultilineOption)),
                 qPrintable(infoText));
        QCOMPARE(kit::cli({u"pdf"_s, knownFile(), fromCli}).exitCode, 0);
        const PdfPages pages = pdfPages(fromWindow);
        QVERIFY(kit::readAll(fromWindow).startsWith("%PDF-"));
        QVERIFY(pages.pages > 0);
        QVERIFY(pages.streams.size() > pages.pages);
        QVERIFY(pages == pdfPages(fromCli));

        QTest::mouseClick(c.win->btnPrint, Qt::LeftButton);
        QVERIFY(c.win->printer()->isPreviewOpen());
        c.win->printer()->closePreview();

        const QString exported = tmp.filePath(u"out.MCN"_s);
        const QString resaved = tmp.filePath(u"resaved.MCN"_s);
        QString error;
        QVERIFY2(c.win->exportTo(exported, &error), qPrintable(error));
        QCOMPARE(kit::cli({u"resave"_s, knownFile(), resaved}).exitCode, 0);
        QCOMPARE(kit::readAll(exported), kit::readAll(resaved));
        // Onto a named pipe: refused with the cause on the line after, the pipe left as it is.
        const QString pipe = tmp.filePath(u"pipe.MCN"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!c.win->exportTo(pipe, &error));
        QCOMPARE(error.split(u'\n').size(), 2);
        QVERIFY2(error.startsWith(u"Unable to write to"_s), qPrintable(error));
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    }

    // A register file every local user can read is named in the message panel, and opens.
    void worldReadableFileNamed() {
        QTemporaryDir tmp;
        const QString where = tmp.filePath(u"register.sqlite"_s);
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, where}).exitCode, 0);
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, u"boss"_s, u"主管"_s, u"--db"_s, where},
                          "pw\n")
                     .exitCode,
                 0);
        QCOMPARE(::chmod(QFile::encodeName(where).constData(), 0644), 0);
        Clerk c;
        QVERIFY2(c.signOn(where, u"boss"_s, u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        QVERIFY2(c.win->panMsg->Caption().startsWith(u"警告：登記資料庫的權限為 0644"_s) &&
                     c.win->panMsg->Caption().endsWith(where),
                 qPrintable(c.win->panMsg->Caption()));
    }

    // A primary and a standby of its own: the primary goes, the standby is promoted. The
    // clerk's next action reconnects there by itself, and the caption names the new server.
    void captionFollowsFailover() {
        PgCluster primary;
        if (!primary.start()) QSKIP(qPrintable(primary.error()));
        QVERIFY(primary.psql(u"CREATE DATABASE agency"_s));
        QCOMPARE(kit::cli({u"register"_s, u"init"_s, u"--db"_s, primary.uri(u"agency"_s)}).exitCode,
                 0);
        const QString name = clerk(u"m1"_s);
        QCOMPARE(kit::cli({u"register"_s, u"adduser"_s, name, u"主管"_s, u"--db"_s,
                           primary.uri(u"agency"_s)},
                          "pw\n")
                     .exitCode,
                 0);
        QCOMPARE(kit::cli({u"import"_s, u"--db"_s, primary.uri(u"agency"_s), knownFile()}).exitCode,
                 0);
        PgCluster standby;
        QVERIFY2(standby.startStandby(primary), qPrintable(standby.error()));
        const QString where = u"postgresql://%1@127.0.0.1:%2,127.0.0.1:%3/agency"_s.arg(name)
                                  .arg(primary.port())
                                  .arg(standby.port());
        Clerk c;
        QVERIFY2(c.signOn(where, name, u"pw"_s), qPrintable(c.error));
        QVERIFY(c.open());
        const QString first = u"127.0.0.1:%1"_s.arg(primary.port());
        const QString second = u"127.0.0.1:%1"_s.arg(standby.port());
        QVERIFY2(c.win->windowTitle().endsWith(first), qPrintable(c.win->windowTitle()));
        QVERIFY(primary.stop());
        QVERIFY2(standby.promote(), qPrintable(standby.error()));
        // The next action (here: import, given no file) finds the connection gone.
        TfmRegister::chooseImportFiles = [](QWidget*) { return QStringList(); };
        QTest::mouseClick(c.win->btnImport, Qt::LeftButton);
        NO_MESSAGES();
        QVERIFY2(c.win->windowTitle().endsWith(second), qPrintable(c.win->windowTitle()));
        QCOMPARE(c.win->windowTitle().count(u"連線AP"_s), 1);
        QVERIFY2(c.win->panMsg->Caption().contains(second), qPrintable(c.win->panMsg->Caption()));
        QCOMPARE(c.count(), 1);
    }
};

QTEST_MAIN(TestRegisterWindow)
#include "test_RegisterWindow.moc"
