// The register window on three PostgreSQL hosts under Patroni (the fixture's cluster, started by
// scripts/ha_cluster.sh): the leader's Patroni is killed (kill -9), its PostgreSQL goes on as a
// zombie primary whose commits no standby confirms, and the window, still connected to it, saves
// once the new leader is named. The save must not wait on the zombie: it fails as a lost
// connection within seconds, and the clerk's next save reaches the new leader, once.
#include "HaScript.h"
#include "RegisterKit.h"
#include "WindowInput.h"

#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/THEdit.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "framework/data/gui/UserLogonForm.h"
#include "register/LeaderProbe.h"
#include "register/RegisterLocation.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using namespace rpt::reg;
using wintest::retype;
using wintest::shownTexts;

// Puts a real register window through the loss of its leader and checks the outcome in the
// database itself. initTestCase reads the cluster's ports, rebuilds the database and imports
// records; saveOnZombieCut then saves once on the healthy leader, kills its Patroni, waits for
// another node to be named and saves twice more. The address helpers work from dir_ and state_, so
// they are of use only after initTestCase has filled both. A watchdog thread runs beside the
// second save, because that save blocks the test's own thread.
class TestWindowFailover : public QObject {
    Q_OBJECT
private:
    QString dir_;
    // Ports from the cluster's state file, under keys such as PG2 and REST2. An absent key reads
    // as 0, so it turns up as port 0 in an address.
    QHash<QString, int> state_;

    bool runScript(const QStringList& args, QString* out = nullptr, int timeoutMs = 120000) {
        return hascript::run(args, out, timeoutMs);
    }
    int leader() { return hascript::leader(dir_); }
    // Must be spelled as uri() lists the hosts: the test compares this text with the server name
    // the window's connection gives.
    QString hostOf(int node) const { return u"127.0.0.1:%1"_s.arg(state_.value(u"PG%1"_s.arg(node))); }
    // Node n stands at index n - 1; askedLeader() counts back from that order.
    QStringList endpoints() const {
        QStringList rest;
        for (int n = 1; n <= 3; ++n) rest << u"127.0.0.1:%1"_s.arg(state_.value(u"REST%1"_s.arg(n)));
        return rest;
    }
    // Names all three hosts, so one string serves before and after the leader changes. The
    // two-second connect_timeout keeps an attempt on an unreachable host short.
    QString uri(const QString& user) const {
        QStringList hosts;
        for (int n = 1; n <= 3; ++n) hosts << hostOf(n);
        return u"postgresql://%1@%2/agency_window?patroni=%3&connect_timeout=2"_s.arg(
            user, hosts.join(u','), endpoints().join(u','));
    }
    // The node whose Patroni answers as the leader, 0 when none or more than one.
    int askedLeader() const {
        const QList<RestAnswer> a = askPrimary(endpoints(), 1000);
        int leader = 0, count = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].status == 200) leader = int(i) + 1, ++count;
        // Two answers of 200 while the lead changes hands give 0, so the caller's poll goes on
        // until one node alone claims it.
        return count == 1 ? leader : 0;
    }
    // Asks one node directly by its port, whoever leads, so the answer is that node's own. A
    // failed statement leaves standard output empty; callers notice by comparing with the value
    // they expect.
    QString psql(int node, const QString& sql, const QString& db = u"agency_window"_s) {
        QProcess p;
        p.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                            QString::number(state_.value(u"PG%1"_s.arg(node))), u"-U"_s,
                            u"postgres"_s, u"-d"_s, db, u"-c"_s, sql});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase() {
        dir_ = qEnvironmentVariable("RPT_HA_CLUSTER");
        QFile st(dir_ + u"/state"_s);
        if (!st.open(QIODevice::ReadOnly)) QSKIP("no HA cluster (scripts/ha_cluster.sh)");
        for (const QByteArray& line : st.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) state_.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
        }
        TfmBase::setSharedMemoryName(u"Tavilo Window Failover Mem %1"_s.arg(::getpid()));
        InstallDataMessageBoxes();
        MessageService::setChineseEverywhere(true);
        MessageService::setScripted(true);
        QVERIFY(runScript({u"wait"_s, dir_, u"60"_s}));
        const int l = leader();
        QVERIFY(l > 0);
        // Neither statement may run inside a transaction block, and psql runs several statements
        // in one -c string as one transaction, so each gets its own call. Both go through the
        // postgres database, since a session cannot drop the database it is in.
        psql(l, u"DROP DATABASE IF EXISTS agency_window"_s, u"postgres"_s);
        psql(l, u"CREATE DATABASE agency_window"_s, u"postgres"_s);
        QCOMPARE(psql(l, u"SELECT count(*) FROM pg_database WHERE datname = 'agency_window'"_s,
                      u"postgres"_s),
                 u"1"_s);
        const kit::CliResult init =
            kit::cli({u"register"_s, u"init"_s, u"--db"_s, uri(u"postgres"_s)});
        QVERIFY2(init.exitCode == 0, init.err.constData());
        const kit::CliResult add = kit::cli({u"register"_s, u"adduser"_s, u"ha_wchief"_s,
                                             u"主管"_s, u"--db"_s, uri(u"postgres"_s)},
                                            "ha-pass\n");
        // The account may remain from an earlier run: PostgreSQL roles belong to the server and
        // outlive the dropped database.
        QVERIFY2(add.exitCode == 0 || add.err.contains("已存在"), add.err.constData());
        QTemporaryDir tmp;
        const kit::CliResult r = kit::cli({u"import"_s, u"--db"_s, uri(u"ha_wchief"_s),
                                           kit::writeGenerated(tmp.path(), 950, 3)});
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }

    void saveOnZombieCut() {
        QVERIFY(runScript({u"wait"_s, dir_, u"90"_s}));
        const int old = leader();
        QVERIFY(old > 0);
        QFile pidFile(u"%1/node%2/patroni.pid"_s.arg(dir_).arg(old));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t patroni = pid_t(pidFile.readLine().trimmed().toLongLong());
        // Text that is no number gives 0, and kill(0, SIGKILL) would end the test's own process
        // group.
        QVERIFY(patroni > 0);

        QString error;
        const Result<Location> loc = parseWhere(uri(u"ha_wchief"_s));
        QVERIFY2(loc, qPrintable(loc.message()));
        RegisterSession session(*loc);
        QVERIFY2(session.prepare(&error), qPrintable(error));
        {
            TUserLogonForm form(session.user(), session.logon());
            AttachLogonForm(form, session);
            form.edtID->setText(u"ha_wchief"_s);
            form.edtPWD->setText(u"ha-pass"_s);
            form.btnLogon->click();
            QVERIFY2(form.result() == QDialog::Accepted, qPrintable(shownTexts().join(u'|')));
        }
        TfmRegister win(session, QStringList{u"/opt/rpt/rpt1106-register"_s});
        QVERIFY(win.open());
        win.show();
        QApplication::setActiveWindow(&win);
        QVERIFY(QTest::qWaitForWindowActive(&win));
        const auto click = [&](TButtonID id) {
            QTest::mouseClick(win.NAV->GetButton(id), Qt::LeftButton);
        };
        const auto server = [&] {
            IAppServer* s = win.connection.AppServer();
            return s ? s->GetServerName() : QString();
        };
        // Starts from browsing. A refused save leaves the window in modify mode with the text
        // typed, so the last attempt clicks OK alone.
        const auto save = [&](const QString& remark) {
            click(tbbModify);
            retype(win.edRemark, remark);
            click(tbbOK);
        };
        save(u"zombie-before"_s);
        QVERIFY2(shownTexts().isEmpty(), "a save on the healthy leader");
        QCOMPARE(server(), hostOf(old));

        // SIGKILL cannot be caught, so Patroni gets no chance to stop its PostgreSQL on the way
        // out.
        QCOMPARE(::kill(patroni, SIGKILL), 0);
        // The killed Patroni is started again however the test ends.
        std::atomic<bool> restarted{false};
        const auto restart = [&] {
            // The watchdog and the scope guard may both come here; exchange() lets the first one
            // run the script and turns the other away.
            if (!restarted.exchange(true))
                (void)std::system(qPrintable(u"'%1' node '%2' %3 >/dev/null 2>&1"_s.arg(hascript::path(), dir_)
                                                 .arg(old)));
        };
        const auto atEnd = qScopeGuard([&] {
            restart();
            runScript({u"wait"_s, dir_, u"90"_s});
        });
        int now = 0;
        QTRY_VERIFY_WITH_TIMEOUT((now = askedLeader()) > 0 && now != old, 60000);
        // Without the guard the save would wait on the zombie for ever: after 30 s it is let go
        // by starting the old node's Patroni again (which demotes it).
        std::mutex m;
        std::condition_variable cv;
        bool saved = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            // The predicate covers a save that ends before the wait begins as well as a spurious
            // wake-up; false means 30 s passed without the save returning.
            if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return saved; })) restart();
        });
        QElapsedTimer clock;
        clock.start();
        save(u"zombie-during"_s);
        const qint64 took = clock.elapsed();
        {
            std::lock_guard<std::mutex> lock(m);
            saved = true;
        }
        cv.notify_all();
        // Joined before the next check, because a failing check returns at once and destroying a
        // joinable thread ends the process.
        watchdog.join();
        const QStringList said = shownTexts();
        // restarted is still false only if the watchdog never had to step in, so the window gave
        // up by itself.
        QVERIFY2(!restarted, qPrintable(u"the save waited on the former leader for %1 ms"_s.arg(took)));
        QVERIFY2(took < 15000, qPrintable(QString::number(took)));
        QVERIFY2(said.size() == 1, qPrintable(said.join(u" | "_s)));

        // Saved again: through a new connection, to the new leader, the typed remark once.
        click(tbbOK);
        const QStringList again = shownTexts();
        QVERIFY2(again.isEmpty(), qPrintable(again.join(u" | "_s)));
        QCOMPARE(server(), hostOf(now));
        // One row shows that the failed attempt left nothing here and the repeat was not written
        // twice.
        QCOMPARE(psql(now, u"SELECT count(*) FROM status_history WHERE new_remark = 'zombie-during'"_s),
                 u"1"_s);
        QCOMPARE(psql(now, u"SELECT remark FROM application WHERE regnum = 1"_s), u"zombie-during"_s);
        qInfo("save on the zombie failed after %.1f s; new leader node %d", took / 1000.0, now);
    }
};

QTEST_MAIN(TestWindowFailover)
#include "test_WindowFailover.moc"
