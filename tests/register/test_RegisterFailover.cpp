// The register on three PostgreSQL hosts under Patroni (the fixture's cluster, started by
// scripts/ha_cluster.sh): clerk processes import files through rpt1106-cli while the leader is
// hit, one round per fault. Afterwards every application the tool reported registered is on
// the leader under its number, no number is there twice, no write was reported from the old
// leader once the new one had been elected, and the old leader streams from the new one again.
// The time from the fault to the first successful import is printed. RPT_LONG=1: 30-second
// rounds with eight clerks instead of short ones with four.
#include "HaScript.h"
#include "RegisterKit.h"

#include "register/LeaderProbe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

bool longRun() {
    return qEnvironmentVariableIntValue("RPT_LONG") == 1;
}

struct Report {
    qint64 at = 0;  // ms since the round's start, when the line came in
    QString file, result, server, message;
    qint64 number = 0;
};

// One clerk: batches of new files (and one file of an earlier batch, a duplicate) imported by
// rpt1106-cli import --json, one batch after another until told to stop. The first clerk's
// batches are long, so that one process is connected to the leader when it is hit and when the
// new one is elected (after kill -9 of its Patroni it waits on the zombie until that Patroni is
// back and demotes it); at the round's end it is ended as a clerk closing the program would be:
// what it reported counts, its file under way does not.
class Clerk : public QObject {
public:
    Clerk(int index, int round, QString uri, QString dir, const QElapsedTimer& clock)
        : index_(index), round_(round), uri_(std::move(uri)), dir_(std::move(dir)), clock_(clock) {}
    ~Clerk() override {
        if (proc_) {
            proc_->disconnect(this);
            proc_->kill();
            proc_->waitForFinished();
        }
    }

    void start() { nextBatch(); }
    void stop() {
        stopping_ = true;
        if (index_ == 1 && proc_) proc_->kill();
    }
    bool done() const { return !running_; }
    QList<Report> reports;
    QHash<QString, QByteArray> sha;  // file -> SHA-256 (hex)
    QByteArray errors;

private:
    void nextBatch() {
        if (stopping_) {
            running_ = false;
            return;
        }
        QStringList files;
        const int count = index_ == 1 ? 15000 : 6;
        // The long batch: one generated file and copies of it that differ in a section the
        // reader passes over (each its own SHA-256), quick to write.
        QByteArray base;
        if (index_ == 1) base = kit::readAll(kit::writeGenerated(dir_, 100000 * index_ + serial_++, round_));
        for (int i = 0; i < count; ++i) {
            QString f;
            if (index_ == 1) {
                f = u"%1/long%2-%3.MCN"_s.arg(dir_).arg(round_).arg(serial_++);
                QFile out(f);
                if (!out.open(QIODevice::WriteOnly)) continue;
                out.write(base + "\r\n[Padding]\r\nN=" + QByteArray::number(serial_) + "\r\n");
            } else {
                f = kit::writeGenerated(dir_, 100000 * index_ + serial_++, round_);
            }
            sha.insert(f, QCryptographicHash::hash(kit::readAll(f), QCryptographicHash::Sha256)
                              .toHex());
            files << f;
        }
        if (!earlier_.isEmpty()) files << earlier_;
        earlier_ = files.first();
        proc_ = new QProcess(this);
        connect(proc_, &QProcess::readyReadStandardOutput, this, [this] { readLines(); });
        connect(proc_, &QProcess::finished, this, [this] {
            readLines();
            errors += proc_->readAllStandardError();
            proc_->deleteLater();
            proc_ = nullptr;
            nextBatch();
        });
        proc_->start(kit::cliPath(), QStringList{u"import"_s, u"--json"_s, u"--db"_s, uri_} + files);
    }
    void readLines() {
        while (proc_->canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(proc_->readLine()).object();
            Report r;
            r.at = clock_.elapsed();
            r.file = o.value(u"file"_s).toString();
            r.result = o.value(u"result"_s).toString();
            r.server = o.value(u"server"_s).toString();
            r.number = o.value(u"number"_s).toInteger();
            r.message = o.value(u"message"_s).toString();
            reports << r;
        }
    }

    int index_, round_;
    QString uri_, dir_;
    const QElapsedTimer& clock_;
    QProcess* proc_ = nullptr;
    QString earlier_;
    int serial_ = 0;
    bool stopping_ = false;
    bool running_ = true;
};

// A supervisor changing the status of one application again and again with rpt1106-cli status,
// each change with a remark of its own; the changes the tool reported saved (exit 0) are kept.
class StatusClerk : public QObject {
public:
    StatusClerk(QString uri, qint64 number, int round)
        : uri_(std::move(uri)), number_(number), round_(round) {}
    ~StatusClerk() override {
        if (proc_) {
            proc_->disconnect(this);
            proc_->kill();
            proc_->waitForFinished();
        }
    }
    void start() { next(); }
    void stop() { stopping_ = true; }
    bool done() const { return !running_; }
    qint64 number() const { return number_; }
    QStringList saved;  // the remarks of the changes reported saved
    int failed = 0;
    QByteArray why;  // what the failed changes said

private:
    void next() {
        if (stopping_) {
            running_ = false;
            return;
        }
        const QString remark = u"r%1-%2"_s.arg(round_).arg(serial_++);
        const QString status = serial_ % 2 ? u"審查中"_s : u"收件"_s;
        proc_ = new QProcess(this);
        connect(proc_, &QProcess::finished, this, [this, remark] {
            if (proc_->exitStatus() == QProcess::NormalExit && proc_->exitCode() == 0)
                saved << remark;
            else
                ++failed, why += proc_->readAllStandardError();
            proc_->deleteLater();
            proc_ = nullptr;
            next();
        });
        proc_->start(kit::cliPath(), {u"status"_s, u"--db"_s, uri_, QString::number(number_), status,
                                      u"--remark"_s, remark});
    }
    QString uri_;
    qint64 number_;
    int round_, serial_ = 0;
    QProcess* proc_ = nullptr;
    bool stopping_ = false;
    bool running_ = true;
};

// Which node's Patroni holds the leader key, asked every 100 ms on a thread of its own (a
// paused Patroni makes one question last up to the probe's timeout).
class LeaderWatch {
public:
    LeaderWatch(QStringList endpoints, const QElapsedTimer& clock) : endpoints_(std::move(endpoints)) {
        thread_ = std::thread([this, &clock] {
            while (!stop_) {
                const QList<rpt::reg::RestAnswer> a = rpt::reg::askPrimary(endpoints_, 1000);
                int leader = 0, count = 0;
                for (qsizetype i = 0; i < a.size(); ++i)
                    if (a[i].status == 200) leader = int(i) + 1, ++count;
                {
                    std::lock_guard<std::mutex> lock(m_);
                    seen_.append({clock.elapsed(), count == 1 ? leader : count ? -1 : 0});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~LeaderWatch() {
        stop_ = true;
        thread_.join();
    }
    // When a node other than `old` was first seen leading, after `after`; -1 when never.
    qint64 newLeaderAt(int old, qint64 after) {
        std::lock_guard<std::mutex> lock(m_);
        for (const auto& [at, leader] : seen_)
            if (at > after && leader > 0 && leader != old) return at;
        return -1;
    }
    // Whether two nodes were ever seen answering as the leader at once.
    bool twoLeaders() {
        std::lock_guard<std::mutex> lock(m_);
        for (const auto& s : seen_)
            if (s.second < 0) return true;
        return false;
    }

private:
    QStringList endpoints_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    QList<QPair<qint64, int>> seen_;
};

}  // namespace

class TestRegisterFailover : public QObject {
    Q_OBJECT
private:
    QString dir_;
    QHash<QString, int> state_;
    int clerks_ = 4;
    QList<qint64> statusNumbers_;

    bool runScript(const QStringList& args, QString* out = nullptr, int timeoutMs = 120000) {
        return hascript::run(args, out, timeoutMs);
    }
    int leader() { return hascript::leader(dir_); }
    int pgPort(int node) const { return state_.value(u"PG%1"_s.arg(node)); }
    QString uri(const QString& user) const {
        QStringList hosts, rest;
        for (int n = 1; n <= 3; ++n) {
            hosts << u"127.0.0.1:%1"_s.arg(pgPort(n));
            rest << u"127.0.0.1:%1"_s.arg(state_.value(u"REST%1"_s.arg(n)));
        }
        return u"postgresql://%1@%2/agency?patroni=%3&connect_timeout=2"_s.arg(
            user, hosts.join(u','), rest.join(u','));
    }
    int nodeOf(const QString& server) const {
        for (int n = 1; n <= 3; ++n)
            if (server == u"127.0.0.1:%1"_s.arg(pgPort(n))) return n;
        return 0;
    }
    bool psql(int node, const QString& sql, QString* out = nullptr,
              const QString& db = u"agency"_s) {
        QProcess p;
        p.start(QStringLiteral("psql"), {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-v"_s,
                                         u"ON_ERROR_STOP=1"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                         QString::number(pgPort(node)), u"-U"_s, u"postgres"_s,
                                         u"-d"_s, db, u"-c"_s, sql});
        const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (!ok) qWarning() << p.readAllStandardError();
        return ok;
    }
    qint64 pidOf(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return f.readLine().trimmed().toLongLong();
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
        if (longRun()) clerks_ = 8;
        QVERIFY(runScript({u"wait"_s, dir_, u"60"_s}));
        const int l = leader();
        QVERIFY(l > 0);
        QVERIFY(psql(l, u"DROP DATABASE IF EXISTS agency"_s, nullptr, u"postgres"_s));
        QVERIFY(psql(l, u"CREATE DATABASE agency"_s, nullptr, u"postgres"_s));
        const kit::CliResult init = kit::cli({u"register"_s, u"init"_s, u"--db"_s, uri(u"postgres"_s)});
        QVERIFY2(init.exitCode == 0, init.err.constData());
        for (int i = 1; i <= 8; ++i) {
            const kit::CliResult add = kit::cli(
                {u"register"_s, u"adduser"_s, u"ha_clerk%1"_s.arg(i), u"承辦"_s, u"--db"_s,
                 uri(u"postgres"_s)},
                "ha-pass\n");
            QVERIFY2(add.exitCode == 0 || add.err.contains("已存在"), add.err.constData());
        }
        const kit::CliResult chief = kit::cli({u"register"_s, u"adduser"_s, u"ha_chief"_s, u"主管"_s,
                                               u"--db"_s, uri(u"postgres"_s)},
                                              "ha-pass\n");
        QVERIFY2(chief.exitCode == 0 || chief.err.contains("已存在"), chief.err.constData());
        // The applications whose status the supervisors change, one each.
        QTemporaryDir tmp;
        for (int i = 0; i < 2; ++i) {
            const kit::CliResult r = kit::cli({u"import"_s, u"--json"_s, u"--db"_s, uri(u"ha_chief"_s),
                                               kit::writeGenerated(tmp.path(), 900 + i, 99)});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            statusNumbers_ << QJsonDocument::fromJson(r.out).object().value(u"number"_s).toInteger();
        }
    }

    void fault_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("kill -9 postmaster") << u"postmaster"_s;
        QTest::newRow("kill -9 patroni (zombie)") << u"patroni"_s;
        QTest::newRow("SIGSTOP patroni beyond ttl") << u"pause"_s;
    }

    void fault() {
        QFETCH(QString, fault);
        QVERIFY(runScript({u"wait"_s, dir_, u"90"_s}));
        const int old = leader();
        QVERIFY(old > 0);
        const qint64 patroni = pidOf(u"%1/node%2/patroni.pid"_s.arg(dir_).arg(old));
        const qint64 postmaster = pidOf(u"%1/node%2/data/postmaster.pid"_s.arg(dir_).arg(old));
        QVERIFY(patroni > 0 && postmaster > 0);

        QTemporaryDir files;
        QElapsedTimer clock;
        clock.start();
        QStringList endpoints;
        for (int n = 1; n <= 3; ++n) endpoints << u"127.0.0.1:%1"_s.arg(state_.value(u"REST%1"_s.arg(n)));
        LeaderWatch watch(endpoints, clock);
        // Every round writes files of its own (the seed), so that none is a duplicate of an
        // earlier round's.
        static int rounds = 0;
        ++rounds;
        std::vector<std::unique_ptr<Clerk>> owned;
        QList<Clerk*> clerks;
        for (int i = 1; i <= clerks_; ++i) {
            owned.push_back(
                std::make_unique<Clerk>(i, rounds, uri(u"ha_clerk%1"_s.arg(i)), files.path(), clock));
            clerks << owned.back().get();
            clerks.last()->start();
        }
        std::vector<std::unique_ptr<StatusClerk>> chiefs;
        for (qint64 n : statusNumbers_) {
            chiefs.push_back(std::make_unique<StatusClerk>(uri(u"ha_chief"_s), n, rounds));
            chiefs.back()->start();
        }
        // The first import reported registered after t (on a node other than `not`).
        const auto firstAfter = [&](qint64 t, int notNode = 0) {
            qint64 first = -1;
            for (Clerk* c : clerks)
                for (const Report& r : c->reports)
                    if (r.result == u"registered"_s && r.at > t && nodeOf(r.server) != notNode &&
                        (first < 0 || r.at < first))
                        first = r.at;
            return first;
        };
        const int round = longRun() ? 30000 : 0;
        QTest::qWait(longRun() ? 5000 : 2000);
        QVERIFY2(firstAfter(0) >= 0, "no import before the fault");

        const qint64 faultAt = clock.elapsed();
        if (fault == u"postmaster"_s)
            ::kill(pid_t(postmaster), SIGKILL);
        else
            ::kill(pid_t(patroni), fault == u"patroni"_s ? SIGKILL : SIGSTOP);
        // A paused Patroni is resumed however the round ends.
        const auto resume = qScopeGuard([&] {
            if (fault == u"pause"_s) ::kill(pid_t(patroni), SIGCONT);
        });
        // The hit node comes back only once another leads (Debian's systemd restarts a killed
        // Patroni; a paused one resumes): then its PostgreSQL is rewound and follows.
        qint64 newAt = -1;
        QTRY_VERIFY_WITH_TIMEOUT((newAt = watch.newLeaderAt(old, faultAt)) >= 0, 60000);
        // The long batch's clerk, connected to the old leader when it was hit, goes on on the
        // new one (after finding out what became of its file under way).
        const auto longClerkMoved = [&] {
            for (const Report& r : clerks.first()->reports)
                if (r.at > newAt && nodeOf(r.server) != old && r.result == u"registered"_s)
                    return true;
            return clerks.first()->done();
        };
        if (fault != u"postmaster"_s) {
            // Before the hit Patroni is back: the long batch's commit, held by the former
            // leader, is cut by the tool itself once the new leader is named.
            QTRY_VERIFY_WITH_TIMEOUT(longClerkMoved(), 20000);
            QTest::qWait(1000);
            if (fault == u"patroni"_s)
                QVERIFY(runScript({u"node"_s, dir_, QString::number(old)}));
            else
                ::kill(pid_t(patroni), SIGCONT);
        }

        qint64 recovered = -1;
        QTRY_VERIFY_WITH_TIMEOUT((recovered = firstAfter(faultAt, old)) >= 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(longClerkMoved(), 40000);
        const qint64 until = std::max<qint64>(recovered + 2000, round);
        while (clock.elapsed() < until) QTest::qWait(100);
        for (Clerk* c : clerks) c->stop();
        for (auto& s : chiefs) s->stop();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clerks.begin(), clerks.end(),
                                             [](Clerk* c) { return c->done(); }) &&
                                     std::all_of(chiefs.begin(), chiefs.end(),
                                                 [](const auto& s) { return s->done(); }),
                                 120000);
        QVERIFY2(runScript({u"wait"_s, dir_, u"90"_s}), "the cluster did not become healthy again");

        // What the leader holds.
        const int now = leader();
        QVERIFY(now > 0);
        QString rows;
        QVERIFY(psql(now, u"SELECT regnum || ' ' || sha256 FROM application ORDER BY regnum"_s, &rows));
        QHash<QByteArray, qint64> held;
        QSet<qint64> numbers;
        for (const QString& line : rows.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList p = line.split(u' ');
            held.insert(p[1].toLatin1(), p[0].toLongLong());
            QVERIFY2(!numbers.contains(p[0].toLongLong()), qPrintable(line));
            numbers.insert(p[0].toLongLong());
        }
        // The register's numbers: each once (above), none skipped, over every round so far.
        QString counts;
        QVERIFY(psql(now, u"SELECT count(*) || ' ' || max(regnum) FROM application"_s, &counts));
        QCOMPARE(counts.section(u' ', 0, 0), counts.section(u' ', 1, 1));
        // Every status change reported saved is in the history, once.
        int statusSaved = 0, statusFailed = 0;
        for (const auto& chief : chiefs) {
            QString history;
            QVERIFY(psql(now, u"SELECT new_remark FROM status_history WHERE regnum = %1"_s.arg(chief->number()),
                         &history));
            const QStringList remarks = history.split(u'\n', Qt::SkipEmptyParts);
            for (const QString& remark : chief->saved)
                QVERIFY2(remarks.count(remark) == 1, qPrintable(u"%1 on %2: %3 times"_s.arg(remark)
                                                                .arg(chief->number())
                                                                .arg(remarks.count(remark))));
            statusSaved += int(chief->saved.size());
            statusFailed += chief->failed;
            if (chief->failed) qInfo("status: %s", chief->why.constData());
        }
        int registered = 0, skipped = 0, refused = 0, cutCommitted = 0, cutRedone = 0;
        for (Clerk* c : clerks) {
            for (const Report& r : c->reports) {
                // An import whose connection the fault cut, looked up after reconnecting.
                if (r.message.contains(u"已寫入 (未重複)"_s)) ++cutCommitted;
                if (r.message.contains(u"未寫入，已重新登記"_s)) ++cutRedone;
                // A file not tried (the connection lost for good before it) claims nothing: a
                // later round may register it.
                if (r.result == u"refused"_s || r.result == u"not_tried"_s) {
                    ++refused;
                    continue;
                }
                const QByteArray sha = c->sha.value(r.file);
                QVERIFY2(held.value(sha) == r.number,
                         qPrintable(u"%1 reported %2 as %3, the leader holds %4"_s.arg(
                             r.file, r.result).arg(r.number).arg(held.value(sha))));
                if (r.result == u"registered"_s) {
                    ++registered;
                    // Written on the old leader after the new one was elected: a zombie's.
                    QVERIFY2(!(nodeOf(r.server) == old && r.at > newAt + 1000),
                             qPrintable(u"%1 registered on the old leader %2 ms after the new one"_s
                                            .arg(r.file)
                                            .arg(r.at - newAt)));
                } else {
                    ++skipped;
                }
            }
        }
        QVERIFY(!watch.twoLeaders());
        // The old leader streams from the new one (a replica again, rewound where needed); a
        // node that was stopped takes a while to rejoin on a loaded machine.
        if (old != now) {
            QString streaming;
            QElapsedTimer rejoin;
            rejoin.start();
            do {
                QVERIFY(psql(now,
                             u"SELECT count(*) FROM pg_stat_replication WHERE application_name = "
                             "'node%1' AND state = 'streaming'"_s.arg(old),
                             &streaming, u"postgres"_s));
                if (streaming == u"1"_s) break;
                QTest::qWait(250);
            } while (rejoin.elapsed() < 60000);
            QCOMPARE(streaming, u"1"_s);
        }
        const qint64 any = firstAfter(faultAt);
        qInfo("%s: new leader after %.1f s; first import after the fault %.1f s, first on the new "
              "leader %.1f s; %d registered, %d skipped, %d refused by %d clerks in %.0f s; cut by the "
              "fault: %d found committed, %d registered again; %d status changes saved, %d failed",
              qPrintable(fault), (newAt - faultAt) / 1000.0, (any - faultAt) / 1000.0,
              (recovered - faultAt) / 1000.0, registered, skipped, refused, clerks_,
              clock.elapsed() / 1000.0, cutCommitted, cutRedone, statusSaved, statusFailed);
    }
};

QTEST_GUILESS_MAIN(TestRegisterFailover)
#include "test_RegisterFailover.moc"
