/*
 * Keeps one database connection together with the engine settings, the transaction object and the
 * table of providers that work on it. Providers are stored and looked up by upper-cased name, and
 * each one is built with a reference to this server and its engine. The select store is handed to
 * providers both on registration and when it is set, so the two may come in either order.
 */
#include "platform/data/TSqlAppServer.h"

#include "platform/data/DataMessages.h"

#include <QSqlError>

// dataBase_ keeps a reference to engine_, so engine_ must stay declared before it in the class.
TSqlAppServer::TSqlAppServer(QSqlDatabase db, int busyTimeoutMs)
    : db_(std::move(db)), engine_(db_), dataBase_(db_, engine_) {
    // Every connection the server works on has these settings, also one opened elsewhere.
    if (db_.isOpen()) engine_.configureOpened(db_, busyTimeoutMs);
}

TSqlAppServer::~TSqlAppServer() = default;

// Works without a server object: a temporary engine prepares the closed connection, opens it and
// then configures it. If configuring fails, the connection is closed again, so a failure never
// leaves it open.
TServerStatus TSqlAppServer::OpenDatabase(QSqlDatabase& db, int busyTimeoutMs) {
    const TSqlEngine engine(db);
    engine.prepareToOpen(db, busyTimeoutMs);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        QString text = e.databaseText();
        if (text.isEmpty()) text = e.driverText();
        return TServerStatus::failure(datamsg::cannotConnect(), e.nativeErrorCode(), text);
    }
    const TServerStatus st = engine.configureOpened(db, busyTimeoutMs);
    if (!st) db.close();
    return st;
}

// The returned pointer is owned by the table: replacing or unregistering the name drops that
// ownership. "Cust" and "CUST" are the same entry.
TProvider* TSqlAppServer::RegisterProvider(const QString& providerName, const QString& tableName,
                                           const QStringList& keyFields) {
    auto p = std::make_shared<TProvider>(*this, engine_, providerName, tableName, keyFields);
    p->ShareSelects(selects_);
    providers_.insert(providerName.toUpper(), p);
    return p.get();
}

void TSqlAppServer::ShareSelects(std::shared_ptr<TSelectStatements> selects) {
    selects_ = std::move(selects);
    for (const auto& p : std::as_const(providers_)) p->ShareSelects(selects_);
}

void TSqlAppServer::UnregisterProvider(const QString& providerName) {
    providers_.remove(providerName.toUpper());
}

QStringList TSqlAppServer::ProviderNames() const {
    QStringList names;
    // QHash has no defined order, hence the sort.
    for (const auto& p : providers_) names << p->ProviderName();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString TSqlAppServer::GetServerName() const {
    return engine_.serverName(db_);
}

TProvider* TSqlAppServer::provider(const QString& providerName) {
    const auto it = providers_.constFind(providerName.toUpper());
    return it == providers_.constEnd() ? nullptr : it.value().get();
}

bool TSqlAppServer::Alive() const {
    // libpq knows that the server ended the connection before Qt closes it.
    return !engine_.connectionBroken(db_);
}

QString TSqlAppServer::ConnectionText() const {
    return engine_.connectionText(db_);
}
