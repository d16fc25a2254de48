// The logon on both engines: the right password, a wrong one, an unknown user (one message for
// both), the growing wait, the change of password, and no password left anywhere.
#include "support/TestEngines.h"

#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/QelHrQuery.h"
#include "framework/data/QelUSER.h"
#include "framework/data/UserLogon.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "framework/data/gui/UserChangePWDForm.h"
#include "framework/data/gui/UserLogonForm.h"
#include "platform/data/TSqlAppServer.h"
#include "platform/os/Registry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

// Clock handed to TUserLogon in place of real time. A wait returns at once, is noted in waits, and
// moves now forward by the same amount, so a wait of 30000 ms costs the run nothing and still
// counts as elapsed time.
class FakeClock : public TLogonClock {
public:
    qint64 nowMs() const override { return now; }
    void waitMs(qint64 ms) override {
        waits << ms;
        now += ms;
    }
    // Tests may also move this directly to let idle time pass: growingWait adds 29000 here without
    // any entry in waits.
    qint64 now = 1'000'000;
    QList<qint64> waits;
};

// Ties the user object to the table and columns that the tests also read and fill with plain SQL
// (USERS, USER_ID, PWD). It has to run before the first logon, and the names must stay equal to
// those in the SQL texts below.
void setUpUser(TCustomUSER& user) {
    user.setTableName(QStringLiteral("USERS"));
    user.setID_FIELD(QStringLiteral("USER_ID"));
    user.setPASSWORD_FIELD(QStringLiteral("PWD"));
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test opens its own engine, adds a user with a role, and builds a TCustomUSER, a FakeClock
// and a TUserLogon around them. Tests with a _data slot run once for each row that addEngineRows
// supplies. The message list and the registry path are shared by the whole run.
class TestUserLogon : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The registry path points into the temporary directory, so
    // settings written by the code under test land there, and noPasswordAnywhere later reads that
    // same file through StorePath.
    void initTestCase() {
        TRegistry::SetStorePath(engines::tempDir().filePath(QStringLiteral("registry.ini")));
        MessageService::setScripted(true);
        InstallDataMessageBoxes();
    }
    // Taking the shown messages also empties the list. Qt calls this before each test and each
    // data row, so the message counts in dialogs and errorHalt start from zero.
    void init() { MessageService::takeShown(); }

    void logon_data() { engines::addEngineRows(); }
    void logon() {
        QFETCH(QString, engine);
        QString error;
        const engines::Engine e = engines::open(engine, &error);
        // An engine that cannot be opened comes back with an empty kind and its reason in error.
        // The row then fails with that reason; it is not skipped.
        if (e.kind.isEmpty()) QFAIL(qPrintable(error));
        QVERIFY2(engines::addUser(e, QStringLiteral("clerk1"), QStringLiteral("Pass1"),
                                  QStringLiteral("EDIT"), &error),
                 qPrintable(error));
        TCustomUSER user;
        setUpUser(user);
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        QStringList events;
        // The two handlers write into one list, so their order can be checked as well as their
        // number. The success entry carries the rights, which shows that the role is already
        // loaded when OnLogonSuccess is called.
        user.OnLogon = [&](QObject*) { events << QStringLiteral("logon"); };
        user.OnLogonSuccess = [&](QObject*) {
            events << QStringLiteral("success:%1").arg(user.Role()->Rights());
        };

        // A wrong password and an unknown user give the same message.
        TLogonResult wrong = logon.Logon(QStringLiteral("clerk1"), QStringLiteral("nope"));
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.message, TUserLogon::WrongCredentialsText());
        TLogonResult unknown = logon.Logon(QStringLiteral("nobody"), QStringLiteral("Pass1"));
        QCOMPARE(unknown.message, TUserLogon::WrongCredentialsText());
        QVERIFY(!logon.signedOn());
        // Both refused tries raised OnLogon, and neither raised OnLogonSuccess.
        QCOMPARE(events, (QStringList{QStringLiteral("logon"), QStringLiteral("logon")}));

        // The password is kept upper-cased: typed in lower case it still matches.
        TLogonResult right = logon.Logon(QStringLiteral(" clerk1 "), QStringLiteral("pass1"));
        QVERIFY2(right.ok, qPrintable(right.message));
        QVERIFY(logon.signedOn());
        // The identifier was typed with a blank on each side; the user object holds it trimmed.
        QCOMPARE(user.ID(), QStringLiteral("clerk1"));
        QCOMPARE(user.Role()->Rights(), quint8(urAdd | urModify | urQuery));
        // After a successful logon the user object no longer holds the typed password.
        QVERIFY(user.Password().isEmpty());
        // The rights value in decimal: add, modify and query combined with OR give 11.
        QCOMPARE(events.last(), QStringLiteral("success:11"));
        // The result carries the name of a connection, not the connection itself. Callers fetch it
        // from Qt's connection list by that name, as the checks below and rightsEnforcedTwice do.
        QVERIFY(QSqlDatabase::database(right.connectionName).isOpen());
        // The proof differs by engine. On PostgreSQL the session must run as the user's own
        // database role, so current_user is asked. SQLite has no such roles; there the stored
        // value is read through the admin connection and must be an argon2id hash, not the
        // password.
        if (e.postgres()) {
            QSqlQuery q(QSqlDatabase::database(right.connectionName));
            QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("clerk1"));
            // Nothing of the password kept by the program's connection.
            QVERIFY(QSqlDatabase::database(right.connectionName).password().isEmpty());
        } else {
            QSqlQuery q(QSqlDatabase::database(e.admin));
            QVERIFY(q.exec(QStringLiteral("SELECT PWD FROM USERS WHERE USER_ID='clerk1'")) &&
                    q.next());
            QVERIFY(q.value(0).toString().startsWith(QLatin1String("$argon2id$")));
        }
    }

    // A user whose role lacks the modify right: the program refuses the edit; a change sent
    // anyway is refused by PostgreSQL's grants as well (SQLite has none: the program's check is
    // the guard there).
    void rightsEnforcedTwice_data() { engines::addEngineRows(); }
    void rightsEnforcedTwice() {
        QFETCH(QString, engine);
        QString error;
        const engines::Engine e = engines::open(engine, &error);
        if (e.kind.isEmpty()) QFAIL(qPrintable(error));
        // The name 'a' in this row is the value that the final check compares against: still 'a'
        // where the engine refused the change, 'b' where it was written.
        QVERIFY(
            engines::exec(e.admin, QStringLiteral("INSERT INTO MASTER VALUES (1, 'a', NULL, 1)")));
        QVERIFY2(engines::addUser(e, QStringLiteral("clerk6"), QStringLiteral("Look"),
                                  QStringLiteral("QUERY"), &error),
                 qPrintable(error));
        TCustomUSER user;
        setUpUser(user);
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        const TLogonResult signedOn = logon.Logon(QStringLiteral("clerk6"), QStringLiteral("Look"));
        QVERIFY2(signedOn.ok, qPrintable(signedOn.message));
        QCOMPARE(user.Role()->Rights(), quint8(urQuery));

        // The application server works on the connection opened for clerk6, not on the admin one.
        // This is what makes PostgreSQL apply clerk6's grants when the change is sent.
        TSqlAppServer server(QSqlDatabase::database(signedOn.connectionName));
        server.RegisterProvider(QStringLiteral("MASTER"), QStringLiteral("master"),
                                {QStringLiteral("M_ID")});
        THrQuery q;
        q.SetAppServer(&server);
        q.SetProviderName(QStringLiteral("MASTER"));
        q.setSQL(QStringLiteral("SELECT * FROM MASTER"));
        // With the user object attached, the query consults the role before it acts: Open passes
        // with the query right alone, while Edit raises EUserRole.
        q.setUSERMan(&user);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QString refused;
        try {
            q.Edit();
        } catch (const EUserRole& err) {
            refused = err.message();
        }
        QCOMPARE(refused, THrQuery::NoModifyRightText());
        // The refusal comes before any change of state, so the dataset is still browsing and can
        // be edited again below.
        QCOMPARE(q.State(), dsBrowse);

        // Detaching the user object takes the program's check away. Edit and Post now succeed
        // locally, and only the engine is left to refuse the change.
        q.setUSERMan(nullptr);
        q.Edit();
        q.FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("b"));
        q.Post();
        QString engineSaid;
        // The handler keeps the engine's own code for the refused row. ApplyUpdates returns the
        // number of rows that failed, so PostgreSQL gives 1 and SQLite 0.
        q.OnReconcileError = [&](TClientDataSet*, const EReconcileError& err, TUpdateKind,
                                 TReconcileAction&) { engineSaid = err.nativeCode(); };
        const int errors = q.ApplyUpdates(-1);
        // Read through the admin connection, so the result shows what the table really holds and
        // depends neither on clerk6's rights nor on the dataset's local copy.
        QSqlQuery check(QSqlDatabase::database(e.admin));
        QVERIFY(check.exec(QStringLiteral("SELECT M_NAME FROM MASTER WHERE M_ID = 1")) &&
                check.next());
        if (e.postgres()) {
            QCOMPARE(errors, 1);
            QCOMPARE(engineSaid, QStringLiteral("42501"));  // insufficient privilege
            QCOMPARE(check.value(0).toString(), QStringLiteral("a"));
        } else {
            QCOMPARE(errors, 0);
            QCOMPARE(check.value(0).toString(), QStringLiteral("b"));
        }
    }

    // Clear text or the reversible coding in the password column never signs anyone on.
    void sqliteStoredClearTextRefused() {
        QString error;
        const engines::Engine e = engines::open(QStringLiteral("sqlite"), &error);
        TCustomUSER user;
        setUpUser(user);
        // The rows are written with plain SQL instead of addUser, so that the password column
        // holds exactly the text given here, without hashing.
        engines::exec(e.admin,
                      QStringLiteral("INSERT INTO USERS VALUES ('plain', 'SECRET', 'ALL')"));
        engines::exec(e.admin, QStringLiteral("INSERT INTO USERS VALUES ('coded', '%1', 'ALL')")
                                   .arg(user.CodePassword(QStringLiteral("SECRET"))));
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        QVERIFY(!logon.Logon(QStringLiteral("plain"), QStringLiteral("SECRET")).ok);
        QVERIFY(!logon.Logon(QStringLiteral("coded"), QStringLiteral("SECRET")).ok);
        // The coded text itself is no password either: someone who can read the column gains
        // nothing by typing what is stored there.
        QVERIFY(
            !logon.Logon(QStringLiteral("coded"), user.CodePassword(QStringLiteral("SECRET"))).ok);
    }

    void growingWait_data() { engines::addEngineRows(); }
    void growingWait() {
        QFETCH(QString, engine);
        QString error;
        const engines::Engine e = engines::open(engine, &error);
        if (e.kind.isEmpty()) QFAIL(qPrintable(error));
        QVERIFY(engines::addUser(e, QStringLiteral("clerk2"), QStringLiteral("RIGHT"),
                                 QStringLiteral("QUERY"), &error));
        TCustomUSER user;
        setUpUser(user);
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        QList<qint64> waited;
        // waitedMs is the wait made before that try, so the effect of the third failure first
        // shows in the fourth entry. After 16000 the doubling would give 32000, which the limit
        // cuts to 30000 for the ninth try.
        for (int i = 0; i < 9; ++i)
            waited << logon.Logon(QStringLiteral("clerk2"), QStringLiteral("WRONG")).waitedMs;
        // Two tries free, the third failure starts the wait: 1 s, doubling, at most 30 s.
        QCOMPARE(waited, (QList<qint64>{0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000}));
        // Asking for the next wait neither waits nor counts as a try; after nine failures the
        // limit still holds.
        QCOMPARE(logon.nextWaitMs(QStringLiteral("clerk2")), 30000);
        // Time that has passed counts toward the wait.
        clock.now += 29000;
        // 30000 ms were due and 29000 have passed since the last failure, which leaves 1000.
        QCOMPARE(logon.nextWaitMs(QStringLiteral("clerk2")), 1000);
        // Another identifier is not held back; the right password still signs on (no lock).
        QCOMPARE(logon.nextWaitMs(QStringLiteral("other")), 0);
        const TLogonResult ok = logon.Logon(QStringLiteral("clerk2"), QStringLiteral("RIGHT"));
        // The right password also had to sit out the remaining 1000 ms. The success then clears
        // the failure count, so the next try for this identifier is free again.
        QVERIFY(ok.ok);
        QCOMPARE(ok.waitedMs, 1000);
        QCOMPARE(logon.failures(QStringLiteral("clerk2")), 0);
        QCOMPARE(logon.nextWaitMs(QStringLiteral("clerk2")), 0);
    }

    void changePassword_data() { engines::addEngineRows(); }
    void changePassword() {
        QFETCH(QString, engine);
        QString error;
        const engines::Engine e = engines::open(engine, &error);
        if (e.kind.isEmpty()) QFAIL(qPrintable(error));
        QVERIFY(engines::addUser(e, QStringLiteral("clerk3"), QStringLiteral("OLD"),
                                 QStringLiteral("ALL"), &error));
        TCustomUSER user;
        setUpUser(user);
        FakeClock clock;
        {
            // Lives only inside this block. The logons after it use a second TUserLogon, which
            // shares nothing with this one but the user object, the server and the clock, so they
            // test the stored password and not a remembered session.
            TUserLogon logon(&user, e.server, &clock);
            // The refusals are met one at a time. Here the entries match but nobody is signed on;
            // next, signed on, the entries differ; then they match but are empty.
            QCOMPARE(logon.ChangePassword(QStringLiteral("A"), QStringLiteral("A")).message,
                     TUserLogon::NotSignedOnText());
            QVERIFY(logon.Logon(QStringLiteral("clerk3"), QStringLiteral("OLD")).ok);
            QCOMPARE(logon.ChangePassword(QStringLiteral("NEW1"), QStringLiteral("NEW2")).message,
                     TUserLogon::PasswordsDifferText());
            QCOMPARE(logon.ChangePassword(QString(), QString()).message,
                     TUserLogon::EmptyPasswordText());
            // A hostile password is changed as a value, never as SQL.
            const QString hostile = QStringLiteral("it's\\'; drop role clerk3; --許");
            // Quote, backslash, semicolon, dashes and the non-ASCII character are all part of the
            // password. If one were lost or altered on the way to the engine, the logon with the
            // same text further down would fail.
            const TLogonResult r = logon.ChangePassword(hostile, hostile.toLower());
            QVERIFY2(r.ok, qPrintable(r.message));
        }
        TUserLogon again(&user, e.server, &clock);
        // The old password must stop working, which shows that the change replaced it and did not
        // merely add a second one.
        QVERIFY(!again.Logon(QStringLiteral("clerk3"), QStringLiteral("OLD")).ok);
        QVERIFY(
            again.Logon(QStringLiteral("clerk3"), QStringLiteral("it's\\'; drop role clerk3; --許"))
                .ok);
    }

    // The dialogs as their layouts say, driven like a user.
    void dialogs() {
        QString error;
        const engines::Engine e = engines::open(QStringLiteral("sqlite"), &error);
        QVERIFY(engines::addUser(e, QStringLiteral("clerk4"), QStringLiteral("PW"),
                                 QStringLiteral("QUERY"), &error));
        TCustomUSER user;
        setUpUser(user);
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        // The form works on the same TUserLogon that the test holds. Its fields and click handlers
        // are called directly, so the first half of the test needs no visible window and no event
        // loop.
        TUserLogonForm form(&user, &logon);
        QCOMPARE(form.windowTitle(), QStringLiteral("使用者登入"));
        QCOMPARE(form.btnLogon->text(), QStringLiteral("登入"));
        QCOMPARE(form.btnModify->text(), QStringLiteral("變更密碼"));
        QCOMPARE(form.btnClose->text(), QStringLiteral("結束"));
        QStringList labels;
        for (QLabel* l : form.findChildren<QLabel*>()) labels << l->text();
        // The lists are compared by count and order, so an extra label or a changed sequence fails
        // here too.
        QCOMPARE(labels, (QStringList{QStringLiteral("使用者名稱"), QStringLiteral("使用者密碼")}));
        QCOMPARE(form.edtPWD->echoMode(), QLineEdit::Password);
        QCOMPARE(form.edtPWD->CharCase(), ecUpperCase);
        QVERIFY(!form.edtID->AutoSkip());
        // Equal minimum and maximum sizes mean that the window cannot be resized; without the
        // close hint it asks for no close button in its title bar.
        QVERIFY(form.minimumSize() == form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));

        form.edtID->setText(QStringLiteral("clerk4"));
        form.edtPWD->setText(QStringLiteral("XX"));
        form.logonClicked();
        QList<ShownMessage> shown = MessageService::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].type, mtError);
        QCOMPARE(shown[0].text, TUserLogon::WrongCredentialsText());
        // A failed logon empties the password field, which is why the test has to fill it again
        // before it opens the change dialog.
        QVERIFY(form.edtPWD->Text().isEmpty());
        // Rejected is also the initial value of a QDialog's result, so this shows that the failure
        // has not accepted the form.
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // The change dialog: different entries are refused, then matching ones change it.
        form.edtPWD->setText(QStringLiteral("pw"));
        MessageService::setOnShown([](const ShownMessage&) {});
        bool changed = false;
        // The change dialog runs its own event loop inside modifyClicked, and that call returns
        // only when the dialog is done. The steps are therefore queued beforehand and run from
        // within that loop; placed after the call they would come too late to close the dialog.
        QTimer::singleShot(0, [&] {
            auto* change = form.findChild<TUserChangePWDForm*>();
            QVERIFY(change);
            QCOMPARE(change->windowTitle(), QStringLiteral("變更密碼"));
            QCOMPARE(change->btnOK->text(), QStringLiteral("確定"));
            QCOMPARE(change->btnClose->text(), QStringLiteral("結束"));
            change->edtP1->setText(QStringLiteral("NEWPW"));
            change->edtP2->setText(QStringLiteral("NEWPX"));
            change->okClicked();
            // The first OK left the dialog open because NEWPW and NEWPX differ. Now the second
            // entry is typed in lower case and still matches, since passwords are compared
            // upper-cased.
            change->edtP2->setText(QStringLiteral("newpw"));
            change->okClicked();
            changed = change->result() == QDialog::Accepted;
        });
        // The logon above failed and ChangePassword needs a signed-on user, so this call has to
        // sign on with the typed old password before the change can go through. Afterwards the
        // logon form is accepted as well, without a separate click on its logon button.
        form.modifyClicked();
        QVERIFY(changed);
        shown = MessageService::takeShown();
        // One message for the differing entries and one confirming the change. The wrong-password
        // message is not counted, as it was taken from the list earlier.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, TUserLogon::PasswordsDifferText());
        QCOMPARE(shown[1].text, QStringLiteral("密碼已變更！"));
        QCOMPARE(form.result(), int(QDialog::Accepted));

        TUserLogon again(&user, e.server, &clock);
        QVERIFY(again.Logon(QStringLiteral("clerk4"), QStringLiteral("NEWPW")).ok);
    }

    void errorHalt() {
        QString error;
        const engines::Engine e = engines::open(QStringLiteral("sqlite"), &error);
        TCustomUSER user;
        setUpUser(user);
        // Identifier and password are set beforehand, so Execute can try them without anyone
        // driving a form. No user of this name was added, so the logon must fail.
        user.setID(QStringLiteral("ghost"));
        user.setPassword(QStringLiteral("x"));
        FakeClock clock;
        TUserLogon logon(&user, e.server, &clock);
        int halts = 0;
        // The step taken on a halt is replaced by a counter, which lets the test go on and see how
        // often it was asked for.
        TUserLogonForm::setHaltStep([&] { ++halts; });
        QVERIFY(!TUserLogonForm::Execute(&user, &logon));
        QCOMPARE(halts, 1);
        // Halting is on unless switched off: the first Execute raised the count to 1, the second
        // leaves it there. Both still return false and show one message each, which makes the two
        // messages at the end.
        user.setErrorHalt(false);
        QVERIFY(!TUserLogonForm::Execute(&user, &logon));
        QCOMPARE(halts, 1);
        QCOMPARE(MessageService::takeShown().size(), 2);
    }

    // No password in any message shown, the settings store, or the server's log.
    void noPasswordAnywhere() {
        // Written in upper case, the form in which passwords are kept, so one search covers the
        // typed and the converted text.
        const QByteArray secret = "ZQX-SECRET-91";
        for (const ShownMessage& m : MessageService::takeShown())
            QVERIFY(!m.text.toUtf8().contains(secret));
        QString error;
        for (const QString& kind : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const engines::Engine e = engines::open(kind, &error);
            QVERIFY2(!e.kind.isEmpty(), qPrintable(error));
            // The first two letters of the engine are appended, giving clerk5sq and clerk5po, so
            // each engine gets a user of its own.
            QVERIFY(engines::addUser(e, QStringLiteral("clerk5") + kind.left(2),
                                     QString::fromLatin1(secret), QStringLiteral("ALL"), &error));
            TCustomUSER user;
            setUpUser(user);
            FakeClock clock;
            TUserLogon logon(&user, e.server, &clock);
            logon.Logon(user.objectName() + QStringLiteral("clerk5") + kind.left(2),
                        QStringLiteral("bad"));
            QVERIFY(
                logon.Logon(QStringLiteral("clerk5") + kind.left(2), QString::fromLatin1(secret))
                    .ok);
            // The new password is the old one with a 2 added. It still contains the secret, so the
            // searches below find either of them.
            QVERIFY(logon
                        .ChangePassword(QString::fromLatin1(secret + "2"),
                                        QString::fromLatin1(secret + "2"))
                        .ok);
            QVERIFY(!user.Password().contains(QString::fromLatin1(secret)));
        }
        for (const ShownMessage& m : MessageService::takeShown())
            QVERIFY(!m.text.toUtf8().contains(secret));
        QVERIFY(!readFile(TRegistry::StorePath()).contains(secret));
        // The log is searched only when there is a PostgreSQL cluster. Its text is upper-cased
        // first, so the secret would be found there in lower case too.
        if (PgCluster* c = engines::cluster(nullptr))
            QVERIFY(!readFile(c->logPath()).toUpper().contains(secret));
    }
};

QTEST_MAIN(TestUserLogon)
#include "test_UserLogon.moc"
