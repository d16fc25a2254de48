// Connections on real engines: the broker walks PostgreSQL hosts (one stopped, one that accepts
// and never answers, one alive) within the connect bound, telling the launcher each name; the
// kept transaction interface works on both engines; no password reaches a settings file, a log,
// a message or a command line.
#include "FakeLauncher.h"
#include "SqlTestDb.h"
#include "framework/data/ConnectionSettings.h"
#include "framework/data/LauncherContact.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "framework/data/SimpleObjectBroker.h"
#include "framework/data/SqlServerFactory.h"
#include "platform/data/TSqlAppServer.h"
#include "platform/os/SystemDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutSeconds = 2;  // libpq's least

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them) and never says
// a word: a host that hangs every client without a time bound.
class SilentHost {
public:
    // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname then
    // reads back. If a step fails, port_ stays 0, which callers can test, and the destructor still
    // closes a socket that was opened.
    SilentHost() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        // The socket address holds the port in network byte order, so it has to be converted
        // before it is printed or compared.
        port_ = ntohs(a.sin_port);
    }
    ~SilentHost() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    QString name() const { return u"127.0.0.1:%1"_s.arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Gives true only for a normal exit with code 0 within 60 seconds. The output is filled in on
// failure too, standard output first and then the errors; pass null to ignore it.
bool runAsServer(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    // PostgreSQL's initdb and server refuse to run as root, so under root the program is started
    // as the postgres user through runuser.
    if (::geteuid() == 0)
        p.start(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, program} + args);
    else
        p.start(program, args);
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return ok;
}

QString pgBin() {
    QDir d(u"/usr/lib/postgresql"_s);
    // The entries are sorted by name and the last one is used. With no version folder the result
    // is an empty string.
    QStringList versions = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return versions.isEmpty() ? QString() : d.filePath(versions.last() + u"/bin"_s);
}

// A cluster started and stopped again: a host that is down (its port refuses).
QString stoppedHost(QString* error) {
    // The script writes its state file here. The folder is removed on return, so the stop call has
    // to come before that.
    QTemporaryDir dir;
    const QString state = dir.filePath(u"state"_s);
    QProcess p;
    p.start(QStringLiteral(RPT_PG_CLUSTER_SCRIPT), {u"start"_s, state});
    p.waitForFinished(60000);
    QFile f(state);
    // The exit code is that of the start call. On failure the empty result and the script's error
    // text go to initTestCase, which stops the run there.
    if (p.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    int port = 0;
    // The line's first five characters are the key, so "PORT=5433" gives 5433.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("PORT=")) port = line.mid(5).toInt();
    f.close();
    p.start(QStringLiteral(RPT_PG_CLUSTER_SCRIPT), {u"stop"_s, state});
    p.waitForFinished(60000);
    return u"127.0.0.1:%1"_s.arg(port);
}

// A cluster whose users log in with a password (SCRAM), the password handed to initdb in a
// file, never on a command line.
class PasswordCluster {
public:
    // Runs initdb and then starts the server. A failure leaves port_ at 0 and a text in error(),
    // which the test has to check before it uses host() or port().
    explicit PasswordCluster(const QByteArray& secret) {
        const QString bin = pgBin();
        dir_ = QDir::tempPath() + u"/rpt_pgpw."_s +
               QString::number(QCoreApplication::applicationPid());
        // Clears what an earlier run with the same process number may have left, since initdb
        // refuses a data folder that is not empty.
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_);
        // The folder is closed to other users before the password file is written into it, so
        // there is no moment when they could read it.
        QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString pw = dir_ + u"/pw"_s;
        QFile f(pw);
        f.open(QIODevice::WriteOnly);
        f.write(secret + '\n');
        f.close();
        if (::geteuid() == 0) {
            // Under root the folder and the password file belong to root at this point, but initdb
            // will run as postgres and must read the one and write in the other.
            QProcess::execute(u"chown"_s, {u"-R"_s, u"postgres:"_s, dir_});
        }
        QString out;
        // Both local and TCP logins are set to SCRAM. With a trust rule the wrong password in
        // noPasswordAnywhere would be accepted and the test would prove nothing.
        if (!runAsServer(bin + u"/initdb"_s,
                         {u"-D"_s, dir_ + u"/data"_s, u"-U"_s, u"postgres"_s,
                          u"--auth-local=scram-sha-256"_s, u"--auth-host=scram-sha-256"_s,
                          u"--pwfile="_s + pw, u"-E"_s, u"UTF8"_s, u"--locale=C.UTF-8"_s, u"-N"_s},
                         &out)) {
            error_ = out;
            return;
        }
        // initdb has stored the password by now, so the plain file goes before the server starts.
        QFile::remove(pw);
        // Another process may take the port between its release and the server's start, so a
        // failed start is tried again with a new port, up to 20 times.
        for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
            // The temporary SilentHost is destroyed at the end of this statement, which closes its
            // socket before pg_ctl needs the port.
            const int port = SilentHost().port();  // a free port, released right away
            if (runAsServer(
                    bin + u"/pg_ctl"_s,
                    {u"-D"_s, dir_ + u"/data"_s, u"-l"_s, dir_ + u"/log"_s, u"-w"_s, u"-t"_s,
                     u"30"_s, u"-o"_s,
                     u"-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off"_s.arg(port).arg(
                         dir_),
                     u"start"_s},
                    &out))
                port_ = port;
        }
        if (!port_) error_ = u"the password cluster did not start: "_s + out;
    }
    ~PasswordCluster() {
        // port_ is set only after a successful start, so a cluster that never ran is not stopped.
        // The immediate mode skips the orderly shutdown, which is fine for data that is deleted
        // next.
        if (port_)
            runAsServer(pgBin() + u"/pg_ctl"_s,
                        {u"-D"_s, dir_ + u"/data"_s, u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s},
                        nullptr);
        QDir(dir_).removeRecursively();
    }
    QString error() const { return error_; }
    QString host() const { return u"127.0.0.1:%1"_s.arg(port_); }
    int port() const { return port_; }

private:
    QString dir_;
    QString error_;
    int port_ = 0;
};

// Qt may call a message handler from several threads, so captureLog adds its lines under this
// lock.
QMutex logMutex;
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    QMutexLocker lock(&logMutex);
    // The category stands in front of the text, so a password in either would be found. A context
    // without a category gives an empty one.
    logLines << QString::fromLatin1(context.category ? context.category : "") + u' ' + message;
}

QStringList allCommandLines() {
    QStringList lines;
    // The folder also lists entries that are no processes; they have no cmdline file to open and
    // are skipped, as is a process that has ended meanwhile.
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        if (f.open(QIODevice::ReadOnly))
            lines << QString::fromLocal8Bit(f.readAll().replace('\0', ' '));
    }
    return lines;
}

}  // namespace

class RemoteServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void brokerWalksTheHosts();
    void serverListBrokerFindsTheLiveHost();
    void openFailures_data();
    void openFailures();
    void keptTransactionInterface_data();
    void keptTransactionInterface();
    void noPasswordAnywhere();

private:
    TConnectionSettings postgresSettings(const sqltest::FreshDatabase& fresh) const;
    QString liveHost(const sqltest::FreshDatabase& fresh) const {
        return u"%1:%2"_s.arg(fresh.hostName()).arg(fresh.port());
    }
    // Found once in initTestCase, because starting and stopping a cluster is slow, and then used
    // by both broker tests as the host that refuses at once.
    QString m_stopped;
};

void RemoteServerTest::initTestCase() {
    // The process number in the name keeps test runs on the same machine from meeting in one
    // shared memory block.
    TLauncherContact::setSharedMemoryName(
        u"Tavilo Execute Program Shared Mem sql %1"_s.arg(QCoreApplication::applicationPid()));
    QString error;
    m_stopped = stoppedHost(&error);
    QVERIFY2(!m_stopped.isEmpty(), qPrintable(error));
}

// Leaves out the host on purpose: it comes from the broker or the computer name, so one factory
// can serve each host of a walk.
TConnectionSettings RemoteServerTest::postgresSettings(const sqltest::FreshDatabase& fresh) const {
    TConnectionSettings s;
    s.driver = u"QPSQL"_s;
    s.databaseName = fresh.databaseName();
    s.userName = fresh.userName();
    s.connectTimeoutSeconds = kTimeoutSeconds;
    return s;
}

void RemoteServerTest::brokerWalksTheHosts() {
    sqltest::FreshDatabase fresh(sqltest::kPostgres);
    QVERIFY2(fresh.ok(), qPrintable(fresh.error()));
    SilentHost silent;
    QVERIFY(silent.port());
    FakeLauncher launcher;
    // The launcher must listen before Open, or the names told during the walk would be missed.
    QVERIFY(launcher.startListening());
    TSqlServerFactory factory(postgresSettings(fresh));

    QObject owner;
    auto* broker = new TSimpleObjectBroker(&owner);
    // The live host stands last, so the connection has to get past a refusal and a timeout to
    // reach it.
    const QStringList hosts{m_stopped, silent.name(), liveHost(fresh)};
    for (const QString& h : hosts) broker->addServer(h);
    // The connection is on the stack but has owner as parent. Declared later, it is destroyed
    // first and leaves owner's children, so it is not deleted twice.
    THMIDASConnection connection(&owner);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(broker);
    connection.setUseBroker(true);

    QElapsedTimer clock;
    clock.start();
    connection.Open();
    const qint64 took = clock.elapsed();
    QVERIFY(connection.Connected());
    // The launcher hears of the hosts that failed as well, in the order they were tried.
    QCOMPARE(launcher.names(), hosts);
    QVERIFY(broker->Servers().at(0).HasFailed);
    QVERIFY(broker->Servers().at(1).HasFailed);
    QVERIFY(!broker->Servers().at(2).HasFailed);
    QCOMPARE(connection.AppServer()->GetServerName(), liveHost(fresh));
    // The silent host costs the bound once; the bound holds for the whole walk.
    const qint64 bound = hosts.size() * kTimeoutSeconds * 1000;
    qInfo("connected to the third host after %lld ms (bound %lld ms)", took, bound);
    // The lower limit, 2 * 1000 - 100 = 1900 ms, shows that the silent host was really waited for.
    // The upper one is 3 * 2 * 1000 = 6000 ms for three hosts.
    QVERIFY2(took >= kTimeoutSeconds * 1000 - 100 && took < bound,
             qPrintable(QString::number(took)));

    // All down: the broker's own error, in the bound.
    connection.Close();
    auto* down = new TSimpleObjectBroker(&owner);
    down->addServer(m_stopped);
    down->addServer(silent.name());
    connection.setObjectBroker(down);
    // Clears the computer name before the second walk, so that no host is named apart from the two
    // in the new broker.
    connection.setComputerName({});
    clock.restart();
    QVERIFY_THROWS_EXCEPTION(EBrokerError, connection.Open());
    // Two hosts at 2 seconds each plus one second to spare: the error has to arrive within 5000
    // ms.
    QVERIFY2(clock.elapsed() < 2 * kTimeoutSeconds * 1000 + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!connection.Connected());
}

void RemoteServerTest::serverListBrokerFindsTheLiveHost() {
    sqltest::FreshDatabase fresh(sqltest::kPostgres);
    QVERIFY2(fresh.ok(), qPrintable(fresh.error()));
    SilentHost silent;
    // The folder for the server list may not exist yet, and opening the file for writing would not
    // create it.
    QDir().mkpath(systemdir::path());
    QFile cfg(serverlist::configPath());
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.write("[APServer]\r\nAPServer1=" + m_stopped.toLatin1() + "\r\nAPServer2=" +
              silent.name().toLatin1() + "\r\nAPServer3=" + liveHost(fresh).toLatin1() + "\r\n");
    cfg.close();
    TSqlServerFactory factory(postgresSettings(fresh));
    QObject window;
    auto* connection = new THMIDASConnection(&window);
    connection->setServerFactory(&factory);
    // A name that leads nowhere: if the broker were not used, Open could not succeed, and
    // LastComputerName below would not be the live host.
    connection->setComputerName(u"not.used.example"_s);
    TSimpleObjectBroker* sob = LoadAPServers(&window, {}, {}, {}, {&window}, {});
    QVERIFY(sob);
    QVERIFY(sob->LoadBalanced());
    connection->Open();  // wherever the random start falls, the live host is found
    QVERIFY(connection->Connected());
    QCOMPARE(connection->LastComputerName(), liveHost(fresh));
    // The list lies at the path the application itself reads, so it is removed to keep later tests
    // from finding it.
    QFile::remove(serverlist::configPath());
}

void RemoteServerTest::openFailures_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("databaseName");  // "-": the fresh database's own
    QTest::addColumn<QString>("computer");      // "-": the live host
    QTest::addColumn<QString>("user");          // "-": the fresh database's owner
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("nativeCode");  // libpq gives no SQLSTATE for a failed connect
    // Looked for with contains(), so an empty detail in a row checks nothing about the engine's
    // text, while an empty nativeCode is compared exactly.
    QTest::addColumn<QString>("detail");      // in the engine's own text
    const QString pg = sqltest::kPostgres;
    QTest::newRow("sqlite, no file name") << sqltest::kSqlite << u""_s << u""_s << u"-"_s << u""_s
                                          << u"未指定資料庫檔案"_s << u""_s << u""_s;
    QTest::newRow("sqlite, folder missing")
        << sqltest::kSqlite << u"/nonexistent-rpt/x/db.sqlite"_s << u""_s << u"-"_s << u""_s
        << u"無法連線到資料庫伺服器「/nonexistent-rpt/x/db.sqlite」"_s << u"14"_s
        << u"unable to open"_s;
    QTest::newRow("postgres, address not valid")
        << pg << u"-"_s << u"a b:1"_s << u"-"_s << u""_s << u"伺服器位址「a b:1」不正確"_s << u""_s
        << u""_s;
    // The expected message stops at the opening bracket because the host that follows has a port
    // that can differ from run to run.
    QTest::newRow("postgres, database missing")
        << pg << u"no_such_db_rpt"_s << u"-"_s << u"-"_s << u""_s << u"無法連線到資料庫伺服器「"_s
        << u""_s << u"no_such_db_rpt"_s;
    // A quote in a setting stays inside its value: libpq sees one odd name, no second option.
    QTest::newRow("postgres, quote in the user")
        << pg << u"-"_s << u"-"_s << u"x' dbname='postgres"_s << u""_s
        << u"無法連線到資料庫伺服器「"_s << u""_s << u"\"x' dbname='postgres\""_s;
    QTest::newRow("postgres, quote in the service")
        << pg << u"-"_s << u"-"_s << u"-"_s << u"x' host='evil"_s << u"無法連線到資料庫伺服器「"_s
        << u""_s << u"\"x' host='evil\""_s;
}

// A database that cannot be opened gives the user a message and the engine's code, and
// leaves no connection behind.
void RemoteServerTest::openFailures() {
    QFETCH(QString, databaseName);
    QFETCH(QString, computer);
    QFETCH(QString, user);
    QFETCH(QString, service);
    QFETCH(QString, message);
    QFETCH(QString, nativeCode);
    QFETCH(QString, detail);
    SQLTEST_FRESH(fresh);
    // SQLite gets default settings with just the file name filled in below; the PostgreSQL rows
    // start from working settings, so the one value a row changes is the cause of the failure.
    TConnectionSettings settings =
        fresh.isPostgres() ? postgresSettings(fresh) : TConnectionSettings{};
    settings.databaseName = databaseName == u"-"_s ? fresh.databaseName() : databaseName;
    if (user != u"-"_s) settings.userName = user;
    settings.service = service;
    // Qt keeps connections in a list by name. Comparing the list before and after shows that a
    // failed attempt removed the one it had added.
    const QStringList before = QSqlDatabase::connectionNames();
    TSqlServerFactory factory(settings);
    TServerStatus status;
    QVERIFY(!factory.createServer(computer == u"-"_s ? liveHost(fresh) : computer, {}, &status));
    QVERIFY(!status.ok);
    QVERIFY2(status.message.contains(message), qPrintable(status.message));
    QCOMPARE(status.nativeCode, nativeCode);
    QVERIFY2(status.nativeText.contains(detail), qPrintable(status.nativeText));
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void RemoteServerTest::keptTransactionInterface_data() {
    sqltest::addEngineRows();
}

void RemoteServerTest::keptTransactionInterface() {
    SQLTEST_FRESH(fresh);
    // This second connection sees committed rows only, which makes it the judge of what Commit and
    // Rollback did.
    QSqlDatabase other = fresh.connect();
    QVERIFY(QSqlQuery(other).exec(u"CREATE TABLE t (k INTEGER PRIMARY KEY)"_s));
    TConnectionSettings settings =
        fresh.isPostgres() ? postgresSettings(fresh) : TConnectionSettings{};
    if (!fresh.isPostgres()) settings.databaseName = fresh.databaseName();
    TSqlServerFactory factory(settings);
    THRemoteServer server;
    server.setServerFactory(&factory);
    if (fresh.isPostgres()) server.setComputerName(liveHost(fresh));
    server.Open();
    IDataBase* db = server.dataBase();
    QVERIFY(db);
    // A failed query gives -1, so it cannot pass for an empty table in the check for 0.
    auto count = [&] {
        QSqlQuery q(other);
        return q.exec(u"SELECT count(*) FROM t"_s) && q.next() ? q.value(0).toInt() : -1;
    };
    QVERIFY(!db->InTransaction());
    QVERIFY(db->StartTransaction());
    QVERIFY(db->InTransaction());
    // The insert runs on the server's own connection; on another one it would not belong to the
    // transaction that db has started.
    QVERIFY(QSqlQuery(server.AppServer()->database()).exec(u"INSERT INTO t VALUES (1)"_s));
    QCOMPARE(count(), 0);
    QVERIFY(db->Commit());
    QVERIFY(!db->InTransaction());
    QCOMPARE(count(), 1);
    QVERIFY(db->StartTransaction());
    QVERIFY(QSqlQuery(server.AppServer()->database()).exec(u"INSERT INTO t VALUES (2)"_s));
    QVERIFY(db->Rollback());
    QCOMPARE(count(), 1);
    // A disconnect in the middle of a transaction keeps nothing of it.
    QVERIFY(db->StartTransaction());
    QVERIFY(QSqlQuery(server.AppServer()->database()).exec(u"INSERT INTO t VALUES (3)"_s));
    QVERIFY(dynamic_cast<TSqlAppServer*>(server.AppServer()));  // providers can be registered
    // Taken while the server is still open. After Close the list must be one shorter: the server's
    // connection is gone, while the other one remains.
    const QStringList before = QSqlDatabase::connectionNames();
    server.Close();
    // The interface goes away with the connection, so the db pointer from above must not be used
    // after Close.
    QVERIFY(!server.dataBase());
    QCOMPARE(count(), 1);
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() - 1);
}

void RemoteServerTest::noPasswordAnywhere() {
    // The random part makes the text unique to this run, so a match in a log or command line can
    // hardly be chance.
    const QByteArray secret =
        "Sekr3t-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    PasswordCluster cluster(secret);
    QVERIFY2(cluster.error().isEmpty(), qPrintable(cluster.error()));
    QTemporaryDir home;
    const QString passFile = home.filePath(u"pgpass"_s);
    auto writePassFile = [&](const QByteArray& password) {
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One line of libpq's password file: host, port, database, user and password, with * for
        // any database. The host and port have to match those of the connection, or the line is
        // passed over.
        f.write("127.0.0.1:" + QByteArray::number(cluster.port()) + ":*:postgres:" + password +
                "\n");
        f.close();
        // libpq ignores a password file that group or others can read, so without this step even
        // the right password would not be used.
        QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    };
    const QString settingsFile = home.filePath(u"data.ini"_s);
    {
        // The inner block closes the file, and so writes it out, before load() reads it.
        QFile f(settingsFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "[Database]\r\nDriver=QPSQL\r\nDatabaseName=postgres\r\nUserName=postgres\r\n"
            "PassFile=" +
            passFile.toUtf8() + "\r\nConnectTimeout=2\r\n");
    }
    const TConnectionSettings settings = TConnectionSettings::load(settingsFile);
    QVERIFY2(settings.problem.isEmpty(), qPrintable(settings.problem));
    TSqlServerFactory factory(settings);

    // Switches on the qel categories at every level, so that the search also covers debug lines
    // that are normally silent.
    QLoggingCategory::setFilterRules(u"qel.*=true"_s);
    // The handler holds for the whole process. The previous one is put back after Close, before
    // the checks that may report a failure.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QStringList messages;
    QObject owner;
    auto* broker = new TSimpleObjectBroker(&owner);
    broker->addServer(cluster.host());
    THMIDASConnection connection(&owner);
    connection.setServerFactory(&factory);
    connection.setObjectBroker(broker);
    connection.setUseBroker(true);

    // The wrong password contains the right one, so a leak of either is found by the same search
    // for the secret.
    writePassFile("wrong-" + secret);  // refused: the failure is logged, not the password
    try {
        connection.Open();
    } catch (const EVclError& e) {
        messages << e.message();
    }
    QVERIFY(!connection.Connected());
    writePassFile(secret);
    connection.Open();
    QVERIFY(connection.Connected());
    QSqlQuery q(connection.AppServer()->database());
    QVERIFY(q.exec(u"SELECT current_user"_s) && q.next());
    // Read while the connection is open, so that a password handed to a process still running
    // would be seen.
    const QStringList commandLines = allCommandLines();
    connection.Close();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});

    QFile f(settingsFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString where = u"settings file"_s;
    // The message names just the file, so that a failure does not print the contents.
    QVERIFY2(!f.readAll().contains(secret), qPrintable(where));
    // The refused attempt was logged with its cause.
    QVERIFY2(!logLines.filter(u"authentication failed"_s).isEmpty(),
             qPrintable(logLines.join(u'\n')));
    for (const QString& line : std::as_const(logLines) + messages + commandLines)
        QVERIFY2(!line.contains(QString::fromLatin1(secret)), qPrintable(line));

    // A password in the settings file is refused, and the message does not repeat it.
    f.close();
    {
        // Opened for appending: [Database] is the file's one section, so the new line falls into
        // it.
        QFile w(settingsFile);
        QVERIFY(w.open(QIODevice::Append));
        w.write("Password=" + secret + "\r\n");
    }
    const TConnectionSettings refused = TConnectionSettings::load(settingsFile);
    QVERIFY(refused.refused);
    QVERIFY(!refused.problem.contains(QString::fromLatin1(secret)));
    TSqlServerFactory refusing(refused);
    TServerStatus status;
    // The server and its password file would allow this login, so the failure comes from the
    // refused settings, whose own text is passed on as the status message.
    QVERIFY(!refusing.createServer(cluster.host(), {}, &status));
    QCOMPARE(status.message, refused.problem);
}

QTEST_GUILESS_MAIN(RemoteServerTest)
#include "test_RemoteServer.moc"
