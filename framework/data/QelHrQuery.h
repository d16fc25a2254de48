// THrQuery: the framework's client data set. It hands its SQL lines to its provider before it
// opens, takes its parameters from that SQL (values bound when it opens), applies and cancels
// its details' changes together with its own (details first, in attach order), and checks the
// signed-on user's role rights before every insert, edit, post and delete (EUserRole). Empty
// texts are posted as null. Its application server is taken from its connection before every
// open, apply and packet, so that a connection made again (the old one was lost) serves it.
// A new record of a detail core's query gets the master's link values.
#pragma once

#include "framework/data/DispatchConnection.h"
#include "platform/data/TClientDataSet.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class TCustomUSER;
class TDispatchConnection;
class THCustomCore;
class IHrQueryCore;

class THrQuery : public TClientDataSet {
    Q_OBJECT
    Q_PROPERTY(QObject* USERMan READ USERManObject WRITE setUSERManObject)

public:
    using TQueryEvent = std::function<void(THrQuery* sender)>;

    explicit THrQuery(QObject* owner = nullptr);
    ~THrQuery() override;

    // The SQL lines. Writing a different text closes the query and rescans the parameters
    // (the parameters' values are dropped: set them after the SQL).
    const QStringList& SQL() const { return m_sql; }
    void setSQL(const QStringList& lines);
    void setSQL(const QString& text) { setSQL(QStringList{text}); }
    // The lines, each ended by CR LF: the text handed to the provider.
    QString SQLText() const;

    THrQuery* Master() const { return m_master; }
    // Leaves the old master's details and joins the new one's (once); a query is not its own
    // master.
    void setMaster(THrQuery* master);
    const QList<THrQuery*>& Details() const { return m_details; }

    // The user whose role limits the query; none: no limits.
    TCustomUSER* USERMan() const;
    void setUSERMan(TCustomUSER* user);

    // The connection whose application server holds the provider; when set, opening connects
    // it when needed and takes its server.
    TDispatchConnection* RemoteServer() const;
    void setRemoteServer(TDispatchConnection* server);

    // The core that uses this query (set by the core).
    THCustomCore* Core() const;
    void setCore(THCustomCore* core);

    // Stand-in for reading from a form description: while loading, an SQL change only scans.
    void BeginLoad();
    void EndLoad();
    // While designing, an SQL change keeps the values of parameters whose names stay.
    void setDesigning(bool on) { m_designing = on; }
    // Whether an empty text is posted as null (the default, as the entry controls want); a
    // query that stores values taken from a file, where empty and missing differ, turns it off.
    bool EmptyAsNull() const { return m_emptyAsNull; }
    void setEmptyAsNull(bool on) { m_emptyAsNull = on; }

    // Details send their changes (with that maximum), in detail order, then this query.
    virtual void ApplyAll(int maxErrors);
    // Details drop their pending changes, then this query.
    virtual void CancelAll();

    TQueryEvent OnApplyAllBefore, OnApplyAllAfter, OnCancelAllBefore, OnCancelAllAfter;

    // The texts of the three refusals.
    static QString NoAddRightText();
    static QString NoModifyRightText();
    static QString NoDeleteRightText();

protected:
    void DoBeforeDelete() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoBeforePost() override;
    // A new record of a detail core's query takes the master's link values first.
    void DoOnNewRecord() override;
    void OpenCursor() override;
    // The connection's current server, connecting again first when it was lost.
    IAppServer* ResolveAppServer() override;

private:
    void sqlChanged();
    void handOverSql();
    bool hasRight(int right) const;
    QObject* USERManObject() const;
    void setUSERManObject(QObject* user);

    QStringList m_sql;
    QPointer<THrQuery> m_master;
    QList<THrQuery*> m_details;
    QPointer<TCustomUSER> m_user;
    QPointer<TDispatchConnection> m_remoteServer;
    QPointer<THCustomCore> m_core;
    IHrQueryCore* m_hrCore = nullptr;  // the same core's query face; used while m_core lives
    bool m_loading = false;
    bool m_designing = false;
    bool m_emptyAsNull = true;
};
