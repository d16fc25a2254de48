#include "framework/data/SqlServerFactory.h"

#include "framework/data/ComputerAddress.h"
#include "platform/data/SqlEngine.h"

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
    explicit TPlainSqlServer(QString connectionName)
        : m_name(std::move(connectionName)), m_engine(database()) {}
    ~TPlainSqlServer() override {
        {
            QSqlDatabase db = database();
            if (db.isOpen()) {
                if (InTransaction()) db.rollback();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    IDataBase* dataBase() override { return this; }
    QString GetServerName() const override { return m_engine.serverName(database()); }
    TProvider* provider(const QString&) override { return nullptr; }
    QSqlDatabase database() const override { return QSqlDatabase::database(m_name, false); }

    TServerStatus StartTransaction() override {
        QSqlDatabase db = database();
        if (!db.transaction())
            return m_engine.failure(db.lastError(), QStringLiteral("無法開始交易"));
        return TServerStatus::success();
    }
    TServerStatus Commit() override {
        QSqlDatabase db = database();
        // PostgreSQL turns the commit of a failed transaction into a rollback.
        const bool spoiled = m_engine.transactionState(db) == TTransactionState::Failed;
        if (!db.commit() || spoiled)
            return m_engine.failure(db.lastError(), QStringLiteral("交易無法完成，資料未儲存"));
        return TServerStatus::success();
    }
    TServerStatus Rollback() override {
        QSqlDatabase db = database();
        if (!db.rollback()) return m_engine.failure(db.lastError(), QStringLiteral("交易無法取消"));
        return TServerStatus::success();
    }
    bool InTransaction() const override {
        const TTransactionState state = m_engine.transactionState(database());
        return state == TTransactionState::Active || state == TTransactionState::Failed;
    }

private:
    QString m_name;
    TSqlEngine m_engine;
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
        } else {
            // SQLite has no computer: the database file is the server. Without a file name
            // the driver would open a throwaway database and lose every change.
            if (m_settings.databaseName.trimmed().isEmpty()) {
                db = {};
                QSqlDatabase::removeDatabase(name);
                return fail(TServerStatus::failure(
                    QStringLiteral("連線設定未指定資料庫檔案 (DatabaseName)，無法開啟資料庫")));
            }
            db.setDatabaseName(m_settings.databaseName);
            TSqlEngine(TEngineKind::SQLite)
                .prepareToOpen(db, qMax(2, m_settings.connectTimeoutSeconds) * 1000);
            serverName = QDir::toNativeSeparators(m_settings.databaseName);
        }
        const QString where = m_settings.isPostgres()
                                  ? (computerName.isEmpty() ? QStringLiteral("本機") : computerName)
                                  : serverName;
        TServerStatus s;
        if (!db.open()) {
            const QSqlError e = db.lastError();
            s = TServerStatus::failure({}, e.nativeErrorCode(), e.databaseText().trimmed());
        } else if (TServerStatus configured = TSqlEngine(db).configureOpened(db); !configured) {
            s = std::move(configured);
            db.close();
        }
        if (!s) {
            s.message = QStringLiteral("無法連線到資料庫伺服器「%1」").arg(where);
            db = {};
            QSqlDatabase::removeDatabase(name);
            return fail(std::move(s));
        }
    }
    if (const ServerMaker& maker = serverMaker())
        if (std::unique_ptr<IAppServer> server = maker(name)) return server;
    return std::make_unique<TPlainSqlServer>(name);
}
