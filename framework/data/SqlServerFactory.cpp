#include "framework/data/SqlServerFactory.h"

#include "framework/data/ComputerAddress.h"
#include "platform/data/DataMessages.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TSqlAppServer.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

IServerFactory*& chosenFactory() {
    static IServerFactory* factory = nullptr;
    return factory;
}

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("qel-remote-%1").arg(++counter);
}

// Removes the named connection when it goes; a base of the server below, so that it goes after
// every copy of the connection the server holds.
class TConnectionOwner {
public:
    explicit TConnectionOwner(QString name) : m_name(std::move(name)) {}
    ~TConnectionOwner() { QSqlDatabase::removeDatabase(m_name); }
    const QString& connectionName() const { return m_name; }

private:
    QString m_name;
};

// The data side's server over a connection of its own: when it goes, an open transaction is
// rolled back (nothing half done is kept) and the connection is closed and removed.
class TConnectedSqlServer final : private TConnectionOwner, public TSqlAppServer {
public:
    explicit TConnectedSqlServer(const QString& connectionName)
        : TConnectionOwner(connectionName),
          TSqlAppServer(QSqlDatabase::database(connectionName, false)) {}
    ~TConnectedSqlServer() override {
        if (dataBase()->InTransaction()) dataBase()->Rollback();
        QSqlDatabase db = database();
        db.close();
    }
};

}  // namespace

TServerStatus TSqlServerFactory::configureConnection(QSqlDatabase& db) {
    return TSqlEngine(db).makeLikeCaseSensitive(db);
}

TSqlServerFactory::TSqlServerFactory(TConnectionSettings settings)
    : m_settings(std::move(settings)) {}

std::unique_ptr<IAppServer> TSqlServerFactory::createServer(const QString& computerName,
                                                            const QString& classId,
                                                            TServerStatus* status) {
    Q_UNUSED(classId);  // every database serves the one application
    auto fail = [&](TServerStatus s) -> std::unique_ptr<IAppServer> {
        if (status) *status = std::move(s);
        return nullptr;
    };
    if (m_settings.refused) return fail(TServerStatus::failure(m_settings.problem));

    TServerStatus s;
    QString where;
    TComputerAddress address;
    if (m_settings.onServer()) {
        address = TComputerAddress::parse(computerName);
        if (!address.valid()) return fail(TServerStatus::failure(address.error));
        where = computerName.isEmpty() ? QStringLiteral("本機") : computerName;
    } else {
        // SQLite has no computer: the database file is the server. Without a file name the
        // driver would open a throwaway database and lose every change.
        if (m_settings.databaseName.trimmed().isEmpty())
            return fail(TServerStatus::failure(
                QStringLiteral("連線設定未指定資料庫檔案 (DatabaseName)，無法開啟資料庫")));
        where = QDir::toNativeSeparators(m_settings.databaseName);
    }

    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_settings.driver, name);
        if (!db.isValid()) {
            s = TServerStatus::failure(
                QStringLiteral("找不到資料庫驅動程式「%1」").arg(m_settings.driver));
        } else {
            if (m_settings.onServer()) {
                if (!address.host.isEmpty()) db.setHostName(address.host);
                if (address.port > 0) db.setPort(address.port);
                if (!m_settings.userName.isEmpty()) db.setUserName(m_settings.userName);
                // The time bound goes first: the engine's own default does not replace it.
                db.setConnectOptions(m_settings.connectOptions());
            }
            if (!m_settings.databaseName.isEmpty()) db.setDatabaseName(m_settings.databaseName);
            s = TSqlAppServer::OpenDatabase(db, qMax(2, m_settings.connectTimeoutSeconds) * 1000);
            if (s) s = configureConnection(db);
            if (!s) s.message = QStringLiteral("無法連線到資料庫伺服器「%1」").arg(where);
        }
    }
    if (!s) {
        QSqlDatabase::removeDatabase(name);
        return fail(std::move(s));
    }
    return std::make_unique<TConnectedSqlServer>(name);
}

// The default factory is the database factory unless another was set; it lives here, beside
// the database factory, so that the interface's header and the factory do not include each other.
IServerFactory* IServerFactory::defaultFactory() {
    if (IServerFactory* f = chosenFactory()) return f;
    static TSqlServerFactory database(TConnectionSettings::load());
    return &database;
}

void IServerFactory::setDefaultFactory(IServerFactory* factory) {
    chosenFactory() = factory;
}
