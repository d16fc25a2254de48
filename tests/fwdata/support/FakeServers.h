// Server objects and a factory for connection tests without an engine: a computer answers when
// it is in the factory's answering set, with or without a transaction interface.
#pragma once

#include "framework/data/ServerFactory.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class FakeDataBase : public IDataBase {
public:
    TServerStatus StartTransaction() override {
        open = true;
        return {};
    }
    TServerStatus Commit() override {
        open = false;
        ++commits;
        return {};
    }
    TServerStatus Rollback() override {
        open = false;
        return {};
    }
    bool InTransaction() const override { return open; }
    bool open = false;
    int commits = 0;
};

class FakeServer : public IAppServer {
public:
    FakeServer(QString name, bool withDataBase) : m_name(std::move(name)), m_with(withDataBase) {}
    IDataBase* dataBase() override { return m_with ? &m_db : nullptr; }
    QString GetServerName() const override { return m_name; }
    TProvider* provider(const QString&) override { return nullptr; }
    QSqlDatabase database() const override { return {}; }

private:
    QString m_name;
    bool m_with;
    FakeDataBase m_db;
};

class FakeServerFactory : public IServerFactory {
public:
    QStringList answering;
    bool withDataBase = true;
    QStringList tried;
    std::function<void()> onTry;  // called at each try, before the answer

    std::unique_ptr<IAppServer> createServer(const QString& computerName, const QString&,
                                             TServerStatus* status) override {
        tried << computerName;
        if (onTry) onTry();
        if (!answering.contains(computerName)) {
            if (status) *status = TServerStatus::failure(QStringLiteral("不通 ") + computerName);
            return nullptr;
        }
        return std::make_unique<FakeServer>(computerName, withDataBase);
    }
};
