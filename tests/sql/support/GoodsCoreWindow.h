// The goods window bound to data cores: a master THrCore over the goods provider with four
// edits and a date edit, its parts in a control grid over a detail core kept on the master's
// record, the navigator over the master, and a user whose role gives the rights. Every
// connection the remote server makes is a new connection to the test's database.
#pragma once

#include "GoodsWindow.h"

#include "framework/BFROM.h"
#include "framework/QelStyleSet.h"
#include "framework/data/QelHRCore.h"
#include "framework/data/QelHrQuery.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/QelUSER.h"
#include "framework/data/SqlServerFactory.h"
#include "framework/data/controls/CoreNavTarget.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "platform/data/TSqlAppServer.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

// Makes a server over a new connection, or nullptr with the reason.
class TConnectingFactory : public IServerFactory {
public:
    using TConnect = std::function<QSqlDatabase(QString* error)>;
    explicit TConnectingFactory(TConnect connect) : m_connect(std::move(connect)) {}
    std::unique_ptr<IAppServer> createServer(const QString&, const QString&,
                                             TServerStatus* status) override {
        QString error;
        QSqlDatabase db = m_connect(&error);
        if (!db.isOpen()) {
            if (status) *status = TServerStatus::failure(error);
            return nullptr;
        }
        // The data side's own connection settings, as its database factory makes them.
        if (const TServerStatus st = TSqlServerFactory::configureConnection(db); !st) {
            if (status) *status = st;
            return nullptr;
        }
        auto s = std::make_unique<TSqlAppServer>(db);
        s->RegisterProvider(QStringLiteral("GOODS"), QStringLiteral("goods"),
                            {QStringLiteral("code")});
        s->RegisterProvider(QStringLiteral("PARTS"), QStringLiteral("goods_part"),
                            {QStringLiteral("code"), QStringLiteral("seq")});
        return s;
    }

private:
    TConnect m_connect;
};

class TfmGoodsCore : public TfmGoodsFrame {
public:
    TfmGoodsCore(TConnectingFactory::TConnect connect, const QStringList& parameters)
        : TfmGoodsFrame(parameters), factory(std::move(connect)) {
        server.setObjectName(QStringLiteral("rsGoods"));
        server.setServerFactory(&factory);
        master.setObjectName(QStringLiteral("coreGoods"));
        master.setRemoteServer(&server);
        master.setProviderName(QStringLiteral("GOODS"));
        master.setSQL(QStringLiteral("SELECT code, name, maker, regdate, qty FROM goods"));
        detail.setObjectName(QStringLiteral("coreParts"));
        detail.setRemoteServer(&server);
        detail.setProviderName(QStringLiteral("PARTS"));
        detail.setSQL(QStringLiteral("SELECT code, seq, part FROM goods_part WHERE 1=0"));
        detail.setMaster(&master);
        detail.setMasterFields(QStringLiteral("code"));
        detail.setLinkFields(QStringLiteral("code"));
        user.setID(QStringLiteral("clerk"));
        master.setUSERMan(&user);

        edCode = edit(QStringLiteral("code"), 10, 8);
        edCode->setCharCase(ecUpperCase);
        edName = edit(QStringLiteral("name"), 40, 20);
        edName->StyleIO()->setControlType(ctMustKeyin);
        edMaker = edit(QStringLiteral("maker"), 70, 12);
        edMaker->StyleIO()->setRemain(true);
        edDate = new THCoreDBDateEdit(panMain);
        edDate->setGeometry(110, 100, 120, 24);
        edDate->setDataField(QStringLiteral("regdate"));
        edDate->setCore(&master);
        addLabels({{u"代碼"_qs, 10}, {u"品名"_qs, 40}, {u"廠商"_qs, 70}, {u"登記日期"_qs, 100}});
        grid = new THDBCtrlGrid(panMain);
        grid->setRowCount(3);
        grid->setPanelHeight(30);
        grid->setGeometry(10, 140, 420, 3 * 30);
        edSeq = gridEdit(QStringLiteral("seq"), 2, 60, 4);
        edPart = gridEdit(QStringLiteral("part"), 70, 200, 20);
        grid->setCore(&detail);

        NAV->setVisibleButtons(nbAllButtons);
        NAV->setDataTarget(std::make_unique<TCoreNavTarget>(&master));
        AdoptControls();
    }
    ~TfmGoodsCore() override {
        // The controls go before the cores they are linked to.
        qDeleteAll(panMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        NAV->setDataTarget(nullptr);
        master.setUSERMan(nullptr);
    }

    // Opens the master and keeps the parts on its record.
    void open() {
        // The fields are made when the data set opens: their labels are given each time.
        master.DataSet()->AfterOpen = [](TDataSet* d) {
            for (auto [field, label] : {std::pair{"code", u"代碼"_qs},
                                        {"name", u"品名"_qs},
                                        {"maker", u"廠商"_qs},
                                        {"regdate", u"登記日期"_qs}})
                if (TField* f = d->FindField(QString::fromLatin1(field))) f->SetDisplayLabel(label);
        };
        master.Open();
        master.DataSet()->AfterScroll = [this](TDataSet*) { followMaster(); };
        followMaster();
    }
    void followMaster() {
        if (!detail.HasPendingChanges() && !master.DataSet()->IsEmpty() &&
            master.DataSet()->State() == dsBrowse)
            detail.ResyncLink(&master);
    }

    TConnectingFactory factory;
    THRemoteServer server;
    THrCore master, detail;
    TCustomUSER user;
    THDBEdit* edCode;
    THDBEdit* edName;
    THDBEdit* edMaker;
    THCoreDBDateEdit* edDate;
    THDBCtrlGrid* grid;
    THDBEdit* edSeq;
    THDBEdit* edPart;

private:
    THDBEdit* edit(const QString& field, int y, int length) {
        THDBEdit* e = newEdit(panMain, field, QRect(110, y, 200, 24), length);
        e->setCore(&master);
        return e;
    }
    THDBEdit* gridEdit(const QString& field, int x, int w, int length) {
        THDBEdit* e = newEdit(grid->Panel(), field, QRect(x, 3, w, 24), length);
        e->setCore(&detail);
        return e;
    }
};
