#include "framework/data/SqlServerFactory.h"

#include "framework/data/ComputerAddress.h"

#include <QDir>
#include <QSqlError>

#include <atomic>

namespace {

TSqlServerFactory::ServerMaker& serverMaker() {
    static TSqlServerFactory::ServerMaker maker;
    return maker;
}

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("qel-remote-%1").arg(++counter);
}

// A server object that offers the engine's own transactions and no providers, for when the
// data side's server is not linked in.
class TPlainSqlServer final : public IAppServer, public IDataBase {
public:
    TPlainSqlServer(QString connectionName, QString serverName)
        : m_name(std::move(connectionName)), m_serverName(std::move(serverName)) {}
    ~TPlainSqlServer() override {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                if (m_inTransaction) db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    IDataBase* dataBase() override { return this; }
    QString GetServerName() const override {
        return database().isOpen() ? m_serverName : QString();
    }
    TProvider* provider(const QString&) override { return nullptr; }
    QSqlDatabase database() const override { return QSqlDatabase::database(m_name, false); }

    TServerStatus StartTransaction() override {
        QSqlDatabase db = database();
        if (!db.transaction()) return failed(db, QStringLiteral("無法開始交易"));
        m_inTransaction = true;
        return TServerStatus::success();
    }
    TServerStatus Commit() override {
        QSqlDatabase db = database();
        const bool ok = db.commit();
        m_inTransaction = false;
        return ok ? TServerStatus::success() : failed(db, QStringLiteral("交易無法完成"));
    }
    TServerStatus Rollback() override {
        QSqlDatabase db = database();
        const bool ok = db.rollback();
        m_inTransaction = false;
        return ok ? TServerStatus::success() : failed(db, QStringLiteral("交易無法取消"));
    }
    bool InTransaction() const override { return m_inTransaction; }

private:
    static TServerStatus failed(const QSqlDatabase& db, const QString& message) {
        const QSqlError e = db.lastError();
        return TServerStatus::failure(message, e.nativeErrorCode(), e.databaseText());
    }

    QString m_name;
    QString m_serverName;
    bool m_inTransaction = false;
};

}  // namespace

TSqlServerFactory::TSqlServerFactory(TConnectionSettings settings)
    : m_settings(std::move(settings)) {}

void TSqlServerFactory::setServerMaker(ServerMaker maker) {
    serverMaker() = std::move(maker);
}

std::unique_ptr<IAppServer> TSqlServerFactory::createServer(const QString& computerName,
                                                            const QString& classId,
                                                            TServerStatus* status) {
    Q_UNUSED(classId);  // every database serves the one application
    auto fail = [&](TServerStatus s) -> std::unique_ptr<IAppServer> {
        if (status) *status = std::move(s);
        return nullptr;
    };
    if (m_settings.refused) return fail(TServerStatus::failure(m_settings.problem));

    const QString name = newConnectionName();
    QString serverName;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_settings.driver, name);
        if (!db.isValid()) {
            db = {};
            QSqlDatabase::removeDatabase(name);
            return fail(TServerStatus::failure(
                QStringLiteral("找不到資料庫驅動程式「%1」").arg(m_settings.driver)));
        }
        if (m_settings.isPostgres()) {
            const TComputerAddress address = TComputerAddress::parse(computerName);
            if (!address.valid()) {
                db = {};
                QSqlDatabase::removeDatabase(name);
                return fail(TServerStatus::failure(address.error));
            }
            if (!address.host.isEmpty()) db.setHostName(address.host);
            if (address.port > 0) db.setPort(address.port);
            if (!m_settings.databaseName.isEmpty()) db.setDatabaseName(m_settings.databaseName);
            if (!m_settings.userName.isEmpty()) db.setUserName(m_settings.userName);
            db.setConnectOptions(m_settings.connectOptions());
            serverName = computerName.isEmpty() ? QStringLiteral("localhost") : computerName;
        } else {
            // SQLite has no computer: the database file is the server.
            db.setDatabaseName(m_settings.databaseName);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(qMax(2, m_settings.connectTimeoutSeconds) * 1000));
            serverName = QDir::toNativeSeparators(m_settings.databaseName);
        }
        if (!db.open()) {
            const QSqlError e = db.lastError();
            const QString where =
                m_settings.isPostgres()
                    ? (computerName.isEmpty() ? QStringLiteral("本機") : computerName)
                    : serverName;
            TServerStatus s =
                TServerStatus::failure(QStringLiteral("無法連線到資料庫伺服器「%1」").arg(where),
                                       e.nativeErrorCode(), e.databaseText().trimmed());
            db = {};
            QSqlDatabase::removeDatabase(name);
            return fail(std::move(s));
        }
    }
    if (const ServerMaker& maker = serverMaker())
        if (std::unique_ptr<IAppServer> server = maker(name)) return server;
    return std::make_unique<TPlainSqlServer>(name, serverName);
}
