// The application-server object over an open QtSql connection (SQLite or PostgreSQL): its
// providers by name, its transaction interface and its name (host and port, or the database
// file). The connection is the caller's; the server only uses it.
#pragma once

#include "platform/data/AppServer.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TProvider.h"
#include "platform/data/TSqlDataBase.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>

class TSqlAppServer : public IAppServer {
public:
    // Sets the engine's settings (foreign keys on, bounded lock waits) on the open connection.
    explicit TSqlAppServer(QSqlDatabase db, int busyTimeoutMs = 5000);
    ~TSqlAppServer() override;

    // Opens a configured (not yet open) connection with the engine's settings (bounded waits,
    // foreign keys on); a failure carries a message for the user and the engine's text.
    static TServerStatus OpenDatabase(QSqlDatabase& db, int busyTimeoutMs = 5000);

    // Registers (or replaces) the provider of that name; no key columns make it read-only.
    TProvider* RegisterProvider(const QString& providerName, const QString& tableName,
                                const QStringList& keyFields);
    void UnregisterProvider(const QString& providerName);
    // Every provider, registered or to come, keeps its selects in the given store (one per
    // connection, outliving this object while the connection stays open).
    void ShareSelects(std::shared_ptr<TSelectStatements> selects);
    QStringList ProviderNames() const;

    IDataBase* dataBase() override { return &dataBase_; }
    QString GetServerName() const override;
    TProvider* provider(const QString& providerName) override;
    QSqlDatabase database() const override { return db_; }
    bool Alive() const override;
    QString ConnectionText() const override;
    const TSqlEngine& engine() const { return engine_; }

private:
    QSqlDatabase db_;
    TSqlEngine engine_;
    TSqlDataBase dataBase_;
    QHash<QString, std::shared_ptr<TProvider>> providers_;  // by upper-cased name
    std::shared_ptr<TSelectStatements> selects_;
};
