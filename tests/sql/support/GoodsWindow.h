// A framework window bound to data, for the GUI tests of the data-aware controls, the
// navigator's data actions and the base form's data handlers: a master core over the goods
// table (code, name, maker, registration date and quantity) with four edits and a date edit,
// its parts in a control grid over a detail core, the navigator over the master, and a user
// whose role gives the rights.
#pragma once

#include "framework/BFROM.h"
#include "framework/QelStyleSet.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "SqlTableCore.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <initializer_list>
#include <utility>

namespace goods {

// The two tables; texts are TEXT so that both engines compare them the same way.
inline bool createSchema(QSqlDatabase db) {
    QSqlQuery q(db);
    return q.exec(QStringLiteral("CREATE TABLE goods (code VARCHAR(8) PRIMARY KEY, name TEXT NOT "
                                 "NULL, maker TEXT, regdate TEXT, qty INTEGER)")) &&
           q.exec(QStringLiteral("CREATE TABLE goods_part (code VARCHAR(8) NOT NULL REFERENCES "
                                 "goods(code), seq INTEGER NOT NULL, part TEXT, PRIMARY KEY (code, "
                                 "seq))"));
}

inline bool addGoods(QSqlDatabase db, const QString& code, const QString& name,
                     const QString& maker = {}, const QString& date = {}) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO goods (code, name, maker, regdate, qty) VALUES (?, ?, ?, ?, 1)"));
    q.addBindValue(code);
    q.addBindValue(name);
    q.addBindValue(maker.isEmpty() ? QVariant() : QVariant(maker));
    q.addBindValue(date.isEmpty() ? QVariant() : QVariant(date));
    return q.exec();
}

// The goods both window tests start from: prefixes, letter case and a '_' and '%' to query by.
inline void addSampleGoods(QSqlDatabase db) {
    addGoods(db, QStringLiteral("A001"), QStringLiteral("蘋果汁"), QStringLiteral("甲廠"),
             QStringLiteral("1120105"));
    addGoods(db, QStringLiteral("A002"), QStringLiteral("apple"), QStringLiteral("乙廠"));
    addGoods(db, QStringLiteral("B001"), QStringLiteral("Apple 派"), QStringLiteral("甲廠"));
    addGoods(db, QStringLiteral("B002"), QStringLiteral("香蕉"), QStringLiteral("丙廠"));
    addGoods(db, QStringLiteral("C_01"), QStringLiteral("100%果汁"), QStringLiteral("甲廠"));
}

}  // namespace goods

// What both goods windows share: the data modes the navigator reported, the labels left of the
// master's edits and the making of an edit of a field.
class TfmGoodsFrame : public TfmBase {
public:
    using TfmBase::TfmBase;

    // The data modes in the order the navigator reported them.
    QList<TDBMode> modes;

protected:
    void NavDBModeChange(TDBMode mode) override {
        modes << mode;
        TfmBase::NavDBModeChange(mode);
    }
    // One label a row, at its height y.
    void addLabels(std::initializer_list<std::pair<QString, int>> rows) {
        for (auto [text, y] : rows) {
            auto* l = new QLabel(text, panMain);
            l->setGeometry(10, y, 90, 24);
        }
    }
    // An edit of the field at its place, not yet bound to data.
    static THDBEdit* newEdit(QWidget* parent, const QString& field, const QRect& place,
                             int length) {
        auto* e = new THDBEdit(parent);
        e->setGeometry(place);
        e->setMaxLength(length);
        e->setDataField(field);
        return e;
    }
};

class TfmGoods : public TfmGoodsFrame {
public:
    TfmGoods(const QString& connection, const QStringList& parameters)
        : TfmGoodsFrame(parameters),
          master(new TSqlTableCore(connection, QStringLiteral("goods"),
                                   {{QStringLiteral("code"), QStringLiteral("代碼"), true},
                                    {QStringLiteral("name"), QStringLiteral("品名")},
                                    {QStringLiteral("maker"), QStringLiteral("廠商")},
                                    {QStringLiteral("regdate"), QStringLiteral("登記日期")},
                                    {QStringLiteral("qty"), QStringLiteral("數量"), false, true}},
                                   this)),
          detail(new TSqlTableCore(connection, QStringLiteral("goods_part"),
                                   {{QStringLiteral("code"), QStringLiteral("代碼"), true},
                                    {QStringLiteral("seq"), QStringLiteral("序號"), true, true},
                                    {QStringLiteral("part"), QStringLiteral("零件")}},
                                   this)) {
        master->setObjectName(QStringLiteral("coreGoods"));
        master->setOrderBy(QStringLiteral("code"));
        detail->setObjectName(QStringLiteral("corePart"));
        detail->setOrderBy(QStringLiteral("seq"));
        detail->setMaster(master, {{QStringLiteral("code"), QStringLiteral("code")}});

        edCode = edit(QStringLiteral("code"), 10, 8);
        edCode->setCharCase(ecUpperCase);
        edName = edit(QStringLiteral("name"), 40, 20);
        edName->StyleIO()->setControlType(ctMustKeyin);
        edMaker = edit(QStringLiteral("maker"), 70, 12);
        edMaker->StyleIO()->setRemain(true);
        edDate = new THCoreDBDateEdit(panMain);
        edDate->setObjectName(QStringLiteral("edDate"));
        edDate->setGeometry(110, 100, 120, 24);
        edDate->setDataField(QStringLiteral("regdate"));
        edDate->setDataSource(master);
        master->addControl(edDate);
        edQty = edit(QStringLiteral("qty"), 130, 4);
        addLabels({{u"代碼"_qs, 10},
                   {u"品名"_qs, 40},
                   {u"廠商"_qs, 70},
                   {u"登記日期"_qs, 100},
                   {u"數量"_qs, 130}});

        grid = new THDBCtrlGrid(panMain);
        grid->setObjectName(QStringLiteral("grdPart"));
        grid->setRowCount(3);
        grid->setPanelHeight(30);
        grid->setGeometry(10, 170, 420, 3 * 30);
        edSeq = gridEdit(QStringLiteral("seq"), 2, 60, 4);
        edPart = gridEdit(QStringLiteral("part"), 70, 200, 20);
        grid->setDataSource(detail);

        NAV->setVisibleButtons(nbAllButtons);
        NAV->setDataTarget(std::make_unique<TSqlCoreTarget>(master));
        AdoptControls();
        resize(760, 360);
    }

    TSqlTableCore* master;
    TSqlTableCore* detail;
    THDBEdit* edCode;
    THDBEdit* edName;
    THDBEdit* edMaker;
    THCoreDBDateEdit* edDate;
    THDBEdit* edQty;
    THDBCtrlGrid* grid;
    THDBEdit* edSeq;
    THDBEdit* edPart;

private:
    THDBEdit* edit(const QString& field, int y, int length) {
        THDBEdit* e = newEdit(panMain, field, QRect(110, y, 200, 24), length);
        e->setObjectName(QStringLiteral("ed_") + field);
        e->setDataSource(master);
        master->addControl(e);
        return e;
    }
    THDBEdit* gridEdit(const QString& field, int x, int w, int length) {
        THDBEdit* e = newEdit(grid->Panel(), field, QRect(x, 3, w, 24), length);
        e->setObjectName(QStringLiteral("grid_") + field);
        e->setDataSource(detail);
        detail->addControl(e);
        return e;
    }
};
