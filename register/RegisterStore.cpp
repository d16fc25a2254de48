#include "register/RegisterStore.h"

#include "framework/data/FailureText.h"
#include "framework/data/QelHRCore.h"
#include "framework/data/QelHrQuery.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerFactory.h"
#include "platform/data/ProviderTypes.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlAppServer.h"
#include "platform/text/Cp950.h"
#include "register/RegisterEngine.h"
#include "register/RegisterMessages.h"
#include "register/RegisterTables.h"

#include <QScopeGuard>

namespace rpt::reg {
namespace {

const QString kApplication = QStringLiteral("application");
// Detail rows sent by one apply: enough that the apply's own cost is small beside its rows,
// few enough that the rows held while they go stay small (their values are kept as given).
constexpr qsizetype kRowsPerApply = 512;

// An empty value is stored as an empty text or blob, never as null (the columns are NOT NULL).
QVariant bytes(const QByteArray& raw) {
    return raw.isNull() ? QVariant(QByteArray("", 0)) : QVariant(raw);
}

QVariant text(const QByteArray& raw) {
    const QString t = cp950::decode(raw);
    return t.isNull() ? QVariant(QString::fromLatin1("", 0)) : QVariant(t);
}

}  // namespace

// The server object of the register's connection, with a provider per register table.
class ApplicationStore::Factory : public IServerFactory {
public:
    explicit Factory(Connection& c) : c_(c) {}
    std::unique_ptr<IAppServer> createServer(const QString&, const QString&,
                                             TServerStatus* status) override {
        if (!c_.db().isOpen()) {
            if (status) *status = TServerStatus::failure(QString::fromUtf16(msg::kNoHost));
            return nullptr;
        }
        auto server = std::make_unique<TSqlAppServer>(c_.db());
        // regnum alone identifies an application row; a detail row needs its position as well,
        // since one application can have several rows in the same table.
        server->RegisterProvider(kApplication, kApplication, {QStringLiteral("regnum")});
        for (const DetailTable& d : detailTables())
            server->RegisterProvider(d.table, d.table,
                                     {QStringLiteral("regnum"), QStringLiteral("pos")});
        return server;
    }

private:
    Connection& c_;
};

// One register table: its core, the client query under it, and the fields written.
struct ApplicationStore::Table {
    THrCore core;
    THrQuery query;
    QList<TField*> fields;
    TField* number = nullptr;
    int errorCode = 0;
    QString error;

    Table(THRemoteServer& server, const QString& table) {
        core.setObjectName(table);
        query.setEmptyAsNull(false);  // a file's empty value is not a missing one
        query.OnReconcileError = [this](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                        TReconcileAction&) {
            if (!error.isEmpty()) return;
            errorCode = e.ErrorCode();
            error = FailureMessage(e);
        };
        core.setDataSet(&query);
        core.setRemoteServer(&server);
        core.setProviderName(table);
        // No rows are read: the data set only takes the table's fields and the new rows.
        core.setPacketRecords(0);
        core.setSQL(QStringLiteral("SELECT * FROM %1 WHERE regnum = 0").arg(table));
    }
    ~Table() { core.setDataSet(nullptr); }

    // Drops the rows of the data set without sending anything.
    void clear() {
        query.DiscardRows();
        errorCode = 0;
        error.clear();
    }
};

ApplicationStore::ApplicationStore(Connection& c)
    : c_(c), factory_(std::make_unique<Factory>(c)), server_(std::make_unique<THRemoteServer>()) {
    server_->setServerFactory(factory_.get());
}

ApplicationStore::~ApplicationStore() {
    // The tables' cores point to the server, so the tables go first. The factory is declared
    // before the server, which holds a raw pointer to it, and so is destroyed after it.
    details_.clear();
    application_.reset();
    server_.reset();
}

Result<> ApplicationStore::open() {
    try {
        application_ = std::make_unique<Table>(*server_, kApplication);
        application_->core.Open();
        const auto field = [&](Table& t, const QString& name) {
            t.fields << t.query.FieldByName(name);
        };
        Table& a = *application_;
        for (const char* name :
             {"sha256", "file_bytes", "kind_raw", "kind", "kind_code", "check_message"})
            field(a, QString::fromLatin1(name));
        for (const FieldColumn& f : fieldColumns()) {
            field(a, f.column + QStringLiteral("_raw"));
            field(a, f.column);
        }
        // A server names the clerk itself (its session user).
        if (!RegisterEngine(c_.engine()).clerksAreServerRoles()) field(a, QStringLiteral("clerk"));
        a.number = a.query.FieldByName(QStringLiteral("regnum"));
        for (const DetailTable& d : detailTables()) {
            auto t = std::make_shared<Table>(*server_, d.table);
            t->core.Open();
            field(*t, QStringLiteral("regnum"));
            field(*t, QStringLiteral("pos"));
            for (const QString& col : d.columns) {
                field(*t, col + QStringLiteral("_raw"));
                field(*t, col);
            }
            details_ << t;
        }
    } catch (const std::exception& e) {
        details_.clear();
        application_.reset();
        return failed(FailureMessage(e, msg::kSqlFailed));
    }
    opened_ = true;
    return {};
}

void ApplicationStore::clear() {
    if (application_) application_->clear();
    for (const auto& t : std::as_const(details_)) t->clear();
}

ApplicationStore::Stored ApplicationStore::store(const ApplicationRecord& record,
                                                 const ApplicationRow& row, const QString& clerk) {
    Stored out;
    if (!opened_) {
        if (const Result<> opened = open(); !opened) {
            out.error = opened.message();
            return out;
        }
    }
    Table& a = *application_;
    THrCore& tx = a.core;  // the transaction interface is the server's: one for every table
    try {
        tx.StartTransaction();
        QVector<QVariant> application(a.query.FieldCount());
        int i = 0;
        const auto set = [&](const QVariant& v) { application[a.fields[i++]->Index()] = v; };
        set(QString::fromLatin1(row.sha256Hex));
        set(bytes(row.fileBytes));
        set(bytes(row.kindRaw));
        set(text(row.kindRaw));
        set(QString::fromLatin1(row.kindCode));
        set(row.checkMessage.isEmpty() ? QVariant() : QVariant(row.checkMessage));
        for (const FieldColumn& f : fieldColumns()) {
            const QByteArray v = record.value(f.field);
            set(bytes(v));
            set(text(v));
        }
        if (!RegisterEngine(c_.engine()).clerksAreServerRoles()) set(clerk);
        a.query.AppendRecord(application);
        application.clear();  // the file's bytes are held by the data set alone
        a.core.ApplyChanges();
        out.number = a.number->Value().toLongLong();
        a.query.DiscardRows();  // the file's bytes are not held while the lists go in

        for (qsizetype d = 0; d < details_.size(); ++d) {
            Table& t = *details_[d];
            const EntryList& entries = record.entries(detailTables()[d].list);
            if (entries.isEmpty()) continue;
            const qsizetype columns = detailTables()[d].columns.size();
            // Nothing shows these rows: the data sources hear of them once, at the end.
            t.query.DisableControls();
            const auto enable = qScopeGuard([&t] { t.query.EnableControls(); });
            QVector<QVariant> values(t.query.FieldCount());
            for (qsizetype e = 0; e < entries.size(); ++e) {
                values[t.fields[0]->Index()] = out.number;
                values[t.fields[1]->Index()] = int(e + 1);
                for (qsizetype col = 0; col < columns; ++col) {
                    const QByteArray v = entries.value(e, int(col));
                    values[t.fields[2 + 2 * col]->Index()] = bytes(v);
                    values[t.fields[3 + 2 * col]->Index()] = text(v);
                }
                t.query.AppendRecord(values);
                // A long list goes in batches, so that the rows held stay few whatever its
                // length; all of them in the one transaction.
                if ((e + 1) % kRowsPerApply == 0) {
                    t.core.ApplyChanges();
                    t.query.DiscardRows();
                }
            }
            t.core.ApplyChanges();
        }
        tx.Commit();
    } catch (const std::exception& e) {
        // The first refusal says why; else the data side's own message.
        QString why;
        if (!a.error.isEmpty()) {
            why = a.error;
            out.duplicate = a.errorCode == updcode::DuplicateInsert;
        }
        for (const auto& t : std::as_const(details_))
            if (why.isEmpty() && !t->error.isEmpty()) why = t->error;
        if (why.isEmpty()) why = FailureMessage(e);
        try {
            tx.Rollback();
        } catch (const std::exception&) {
            // A connection that went away has nothing to roll back.
        }
        out.number = 0;
        out.error = QString::fromUtf16(msg::kSqlFailed).arg(why);
    }
    clear();
    return out;
}

}  // namespace rpt::reg
