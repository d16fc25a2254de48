// The data core: save and delete order with details, the transaction forms, ApplyChanges and
// the reconcile boxes, BuildConditions and ResyncLink with bound values, and the property
// writes, modes and removal notices.
#include "FwDataSchema.h"
#include "SqlTestDb.h"

#include "framework/data/DataMessageRoute.h"
#include "framework/data/QelHRCore.h"
#include "framework/data/QelRemoteServer.h"
#include "framework/data/ServerList.h"
#include "platform/data/TSqlAppServer.h"

#include "platform/data/DataMessages.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Every connection the remote server makes is a new connection to the test's database.
class FreshFactory : public IServerFactory {
public:
    explicit FreshFactory(sqltest::FreshDatabase& fresh) : m_fresh(fresh) {}
    std::unique_ptr<IAppServer> createServer(const QString&, const QString&,
                                             TServerStatus* status) override {
        QSqlDatabase db = m_fresh.connect();
        if (!db.isOpen()) {
            if (status) *status = TServerStatus::failure(m_fresh.error());
            return nullptr;
        }
        return fwschema::server(db, busyTimeoutMs);
    }
    int busyTimeoutMs = 5000;

private:
    sqltest::FreshDatabase& m_fresh;
};

// The boxes the data side showed, answered with OK.
QStringList& shown() {
    static QStringList list;
    return list;
}

struct Bench {
    explicit Bench(sqltest::FreshDatabase& fresh) : factory(fresh) {
        server.setServerFactory(&factory);
        master.setObjectName(QStringLiteral("coreMaster"));
        detail.setObjectName(QStringLiteral("coreDetail"));
        note.setObjectName(QStringLiteral("coreNote"));
        setUp(master, "MASTER", QStringLiteral("SELECT * FROM MASTER WHERE M_ID = 1"));
        setUp(detail, "DETAIL", QStringLiteral("SELECT * FROM DETAIL WHERE M_ID = 0"));
        setUp(note, "NOTE", QStringLiteral("SELECT * FROM NOTE WHERE M_ID = 0"));
        for (THrCore* d : {&detail, &note}) {
            d->setMaster(&master);
            d->setMasterFields(QStringLiteral("M_ID"));
            d->setLinkFields(QStringLiteral("M_ID"));
        }
    }
    void setUp(THrCore& core, const char* provider, const QString& sql) {
        core.setRemoteServer(&server);
        core.setProviderName(QString::fromLatin1(provider));
        core.setSQL(sql);
    }
    // Opens the master on its row and the details on the master's records.
    void open() {
        master.Open();
        detail.ResyncLink(&master);
        note.ResyncLink(&master);
    }
    FreshFactory factory;
    THRemoteServer server;
    THrCore master, detail, note;
};

template <typename Step>
QString failure(Step step) {
    try {
        step();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

class TestHrCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetDataMessageRoute([](TMsgDlgType, const QString& text, TMsgDlgButtons) {
            shown() << text;
            return int(mrOk);
        });
    }
    void init() { shown().clear(); }

    // A detail is saved before its master's own changes go; a transaction keeps them together.
    void detailSavedFirst_data() { sqltest::addEngineRows(); }
    void detailSavedFirst() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        QCOMPARE(b.detail.DataSet()->RecordCount(), 2);
        QStringList order;
        for (THrCore* c : {&b.master, &b.detail, &b.note})
            c->OnBeforeSave = [&order](THCustomCore* s) { order << s->objectName(); };
        b.master.Edit();
        b.master.DataSet()->FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("乙"));
        b.detail.Edit();
        b.detail.DataSet()->FieldByName(QStringLiteral("D_TEXT"))->SetValue(QStringLiteral("z"));
        QVERIFY(b.master.HasPendingChanges());
        bool done = false;
        b.master.OnDoneTransactSave = [&done](THCustomCore*) { done = true; };
        b.master.TransactSave();
        QVERIFY(done);
        QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("coreDetail,coreNote,coreMaster"));
        QVERIFY(!b.master.HasPendingChanges());
        QVERIFY(!b.detail.Applied());  // cleared on every detail after the transaction
        QVERIFY(!b.master.dataBase()->InTransaction());
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(
                     other, QStringLiteral(
                                "SELECT COUNT(*) FROM MASTER WHERE M_ID = 1 AND M_NAME = '乙'")),
                 1);
        QCOMPARE(fwschema::count(other,
                                 QStringLiteral("SELECT COUNT(*) FROM DETAIL WHERE D_TEXT = 'z'")),
                 1);
    }

    // A new detail record takes the master's link values before the window's own OnNewRecord,
    // also under a new master whose key was just typed.
    void newDetailTakesTheLink_data() { sqltest::addEngineRows(); }
    void newDetailTakesTheLink() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        QVariant seenByHandler;
        b.detail.DataSet()->OnNewRecord = [&](TDataSet* d) {
            seenByHandler = d->FieldByName(QStringLiteral("M_ID"))->Value();
        };
        b.detail.DataSet()->Append();
        QCOMPARE(seenByHandler.toInt(), 1);
        b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->SetValue(3);
        b.detail.DataSet()->Post();
        b.detail.DataSet()->OnNewRecord = nullptr;

        b.master.DataSet()->Append();
        b.master.DataSet()->FieldByName(QStringLiteral("M_ID"))->SetValue(7);
        b.detail.DataSet()->Append();
        QCOMPARE(b.detail.DataSet()->FieldByName(QStringLiteral("M_ID"))->AsInteger(), 7);
        b.detail.DataSet()->Cancel();
        QString failed = failure([&] { b.master.TransactSave(); });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        b.detail.DataSet()->Append();
        QCOMPARE(b.detail.DataSet()->FieldByName(QStringLiteral("M_ID"))->AsInteger(), 7);
        b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->SetValue(1);
        failed = failure([&] { b.detail.TransactSave(); });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM DETAIL WHERE "
                                                       "(M_ID = 1 AND D_NO = 3) OR M_ID = 7")),
                 2);
    }

    // A new master with new details saved at once under the foreign key: the master's new
    // record goes first, then the details'. A refused detail rolls all of it back, and the
    // master's new record is pending again with them, to go in the next save.
    void newMasterWithDetailsInOneSave_data() { sqltest::addEngineRows(); }
    void newMasterWithDetailsInOneSave() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        QStringList order;
        for (THrCore* c : {&b.master, &b.detail, &b.note})
            c->OnBeforeSave = [&order](THCustomCore* s) { order << s->objectName(); };
        b.master.Insert();
        b.master.DataSet()->FieldByName(QStringLiteral("M_ID"))->SetValue(7);
        b.master.DataSet()->FieldByName(QStringLiteral("M_NAME"))->SetValue(u"新"_qs);
        for (int no : {1, 2, 2}) {  // the third repeats the second's key
            b.detail.Insert();
            b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->SetValue(no);
            b.detail.Post();
        }
        QCOMPARE(failure([&] { b.master.TransactSave(); }),
                 QStringLiteral("資料異動失敗!!! (coreDetail)"));
        QCOMPARE(order.join(u','), QStringLiteral("coreMaster,coreDetail"));
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM MASTER WHERE M_ID = 7"_qs), 0);
        QVERIFY(b.master.HasPendingChanges());
        QCOMPARE(b.detail.DataSet()->ChangeCount(), 3);

        int twos = 0;
        for (b.detail.First(); !b.detail.IsEOF(); b.detail.Next())
            if (b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->AsInteger() == 2 &&
                ++twos == 2)
                break;
        QCOMPARE(twos, 2);
        b.detail.Edit();
        b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->SetValue(3);
        b.detail.Post();
        shown().clear();
        order.clear();
        QCOMPARE(failure([&] { b.master.TransactSave(); }), QString());
        QCOMPARE(shown(), QStringList());
        QCOMPARE(order.join(u','), QStringLiteral("coreMaster,coreDetail,coreNote"));
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM MASTER WHERE M_ID = 7"_qs), 1);
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM DETAIL WHERE M_ID = 7"_qs), 3);
        QVERIFY(!b.master.HasPendingChanges());
        QVERIFY(!b.detail.HasPendingChanges());

        // The same without a transaction: the master's new record, then its details.
        b.master.Insert();
        b.master.DataSet()->FieldByName(QStringLiteral("M_ID"))->SetValue(8);
        for (int no : {1, 2, 3}) {
            b.detail.Insert();
            b.detail.DataSet()->FieldByName(QStringLiteral("D_NO"))->SetValue(no);
            b.detail.Post();
        }
        QCOMPARE(failure([&] { b.master.Save(); }), QString());
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM DETAIL WHERE M_ID = 8"_qs), 3);
    }

    // Another user changed the record first: the box names the field both changed with the
    // other user's value beside the clerk's (and not the field only the other changed); the
    // core keeps both for the window; the second save writes the clerk's value knowingly and
    // keeps the other's value where only the other changed. A record gone says so.
    void bothChangedFieldsNamed_data() { sqltest::addEngineRows(); }
    void bothChangedFieldsNamed() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        TDataSet* d = b.master.DataSet();
        d->FieldByName(QStringLiteral("M_NAME"))->SetDisplayLabel(u"名稱"_qs);
        QSqlDatabase other = fresh.connect();
        QVERIFY(QSqlQuery(other).exec(
            u"UPDATE MASTER SET M_NAME = '乙', M_AMOUNT = 20 WHERE M_ID = 1"_qs));
        b.master.Edit();
        d->FieldByName(QStringLiteral("M_NAME"))->SetValue(u"丙"_qs);
        d->FieldByName(QStringLiteral("M_DATE"))->SetValue(QDate(2027, 1, 4));
        QCOMPARE(failure([&] { b.master.TransactSave(); }),
                 QStringLiteral("資料異動失敗!!! (coreMaster)"));
        QCOMPARE(shown(), QStringList{QStringLiteral(
                              "資料已被其他使用者異動,資料無法更新,\r名稱：其他使用者存為「乙」，"
                              "您改為「丙」\r其他使用者異動的其餘欄位已取其資料；再存檔一次，以"
                              "上欄位將以您的資料寫入。")});
        QCOMPARE(b.master.LastConflicts().size(), 1);
        const TFieldConflict c = b.master.LastConflicts().first();
        QCOMPARE(c.fieldName.toUpper(), QStringLiteral("M_NAME"));
        QCOMPARE(c.theirs.toString(), QStringLiteral("乙"));
        QCOMPARE(c.mine.toString(), QStringLiteral("丙"));
        QCOMPARE(d->FieldByName(QStringLiteral("M_NAME"))->AsString(), QStringLiteral("丙"));
        QCOMPARE(d->FieldByName(QStringLiteral("M_AMOUNT"))->AsInteger(), 20);

        shown().clear();
        QCOMPARE(failure([&] { b.master.TransactSave(); }), QString());
        QCOMPARE(shown(), QStringList());
        QVERIFY(b.master.LastConflicts().isEmpty());
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM MASTER WHERE M_ID = 1 AND "
                                        u"M_NAME = '丙' AND M_AMOUNT = 20 AND M_DATE IS NOT NULL"_qs),
                 1);

        // Deleted meanwhile by the other user.
        QVERIFY(QSqlQuery(other).exec(u"DELETE FROM NOTE"_qs));
        QVERIFY(QSqlQuery(other).exec(u"DELETE FROM DETAIL"_qs));
        QVERIFY(QSqlQuery(other).exec(u"DELETE FROM MASTER WHERE M_ID = 1"_qs));
        b.master.Edit();
        d->FieldByName(QStringLiteral("M_NAME"))->SetValue(u"丁"_qs);
        QCOMPARE(failure([&] { b.master.Save(); }), QStringLiteral("資料異動失敗!!! (coreMaster)"));
        QCOMPARE(shown(), QStringList{QStringLiteral(
                              "資料已被其他使用者異動,資料無法更新,\r這筆資料已被其他使用者刪除。")});
    }

    // A transaction open on the connection (someone else's, or one left open) is never joined:
    // the core's own start is refused, its change stays pending, the open one is left as it is.
    void startWhileOneIsOpen_data() { sqltest::addEngineRows(); }
    void startWhileOneIsOpen() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        b.master.Edit();
        b.master.DataSet()->FieldByName(QStringLiteral("M_NAME"))->SetValue(u"乙"_qs);
        IDataBase* db = b.master.dataBase();
        QVERIFY(db->StartTransaction());
        QCOMPARE(failure([&] { b.master.TransactSave(); }), datamsg::transactionOpen());
        QVERIFY(db->InTransaction());
        QVERIFY(b.master.HasPendingChanges());
        QVERIFY(db->Rollback());
        QCOMPARE(failure([&] { b.master.TransactSave(); }), QString());
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM MASTER WHERE M_NAME = '乙'"_qs), 1);
    }

    // Deleting a master first deletes every record of every detail and sends those deletions.
    void deleteMasterDeletesDetails_data() { sqltest::addEngineRows(); }
    void deleteMasterDeletesDetails() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        QStringList order;
        for (THrCore* c : {&b.master, &b.detail, &b.note})
            c->OnAfterDelete = [&order](THCustomCore* s) { order << s->objectName(); };
        b.master.TransactDelete();
        QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("coreDetail,coreNote,coreMaster"));
        QSqlDatabase other = fresh.connect();
        QCOMPARE(
            fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM DETAIL WHERE M_ID = 1")),
            0);
        QCOMPARE(fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE M_ID = 1")),
                 0);
        QCOMPARE(
            fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM MASTER WHERE M_ID = 1")),
            0);
        QCOMPARE(fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM DETAIL")), 1);
    }

    // A Save that fails inside TransactSave: rolled back, OnDoneTransactSave not raised, the
    // core's error, one box per refused record, and nothing of it in the database.
    void transactSaveFailureRollsBack_data() { sqltest::addEngineRows(); }
    void transactSaveFailureRollsBack() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        // The first detail's change is fine and goes first; the second detail's two new
        // records repeat existing keys.
        b.detail.Edit();
        b.detail.DataSet()
            ->FieldByName(QStringLiteral("D_TEXT"))
            ->SetValue(QStringLiteral("kept?"));
        b.detail.Post();
        for (int i = 0; i < 2; ++i) {
            b.note.Insert();
            b.note.DataSet()->FieldByName(QStringLiteral("M_ID"))->SetValue(1);
            b.note.DataSet()->FieldByName(QStringLiteral("N_NO"))->SetValue(1);
            b.note.DataSet()
                ->FieldByName(QStringLiteral("N_TEXT"))
                ->SetValue(QStringLiteral("dup"));
            b.note.Post();
        }
        b.master.Edit();
        b.master.DataSet()
            ->FieldByName(QStringLiteral("M_NAME"))
            ->SetValue(QStringLiteral("never"));
        bool done = false, after = false;
        b.master.OnDoneTransactSave = [&done](THCustomCore*) { done = true; };
        b.master.OnAfterTransactSave = [&after](THCustomCore*) { after = true; };
        QCOMPARE(failure([&] { b.master.TransactSave(); }),
                 QStringLiteral("資料異動失敗!!! (coreNote)"));
        QVERIFY(!done);
        QVERIFY(!after);
        QVERIFY(!b.master.dataBase()->InTransaction());
        // Reconcile 9729: one box per refused record (the first repeats the fetched record's key,
        // the second also the first's).
        QCOMPARE(shown(), (QStringList{QStringLiteral("鍵值重覆,資料無法新增！"),
                                       QStringLiteral("鍵值重覆,資料無法新增！")}));
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(
                     other, QStringLiteral("SELECT COUNT(*) FROM DETAIL WHERE D_TEXT = 'kept?'")),
                 0);
        QCOMPARE(fwschema::count(other, QStringLiteral("SELECT COUNT(*) FROM NOTE")), 1);
        QCOMPARE(fwschema::count(
                     other, QStringLiteral("SELECT COUNT(*) FROM MASTER WHERE M_NAME = 'never'")),
                 0);
        // What the rolled-back transaction had sent is pending again, not shown as saved: with
        // the refused records dropped, the next save sends it.
        QVERIFY(b.detail.HasPendingChanges());
        QCOMPARE(b.detail.DataSet()->FieldByName(QStringLiteral("D_TEXT"))->AsString(),
                 QStringLiteral("kept?"));
        QVERIFY(b.master.HasPendingChanges());
        b.note.DataSet()->CancelUpdates();
        shown().clear();
        QCOMPARE(failure([&] { b.master.TransactSave(); }), QString());
        QCOMPARE(shown(), QStringList());
        QCOMPARE(fwschema::count(
                     other, QStringLiteral("SELECT COUNT(*) FROM DETAIL WHERE D_TEXT = 'kept?'")),
                 1);
        QCOMPARE(fwschema::count(
                     other, QStringLiteral("SELECT COUNT(*) FROM MASTER WHERE M_NAME = 'never'")),
                 1);
    }

    // Rows another connection holds: the save ends at the first lock wait run out, with one
    // message and no box per record; the changes stay pending and go once the rows are free.
    void lockedRowsEndTheSave_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("transact");
        for (const QString& engine : {sqltest::kSqlite, sqltest::kPostgres})
            for (bool transact : {false, true})
                QTest::addRow("%s %s", qPrintable(engine), transact ? "transact save" : "save")
                    << engine << transact;
    }
    void lockedRowsEndTheSave() {
        FWSCHEMA_FRESH(fresh, admin);
        QFETCH(bool, transact);
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("INSERT INTO DETAIL VALUES (1, 3, 'c')")));
        Bench b(fresh);
        b.factory.busyTimeoutMs = 300;
        b.open();
        for (b.detail.First(); !b.detail.IsEOF(); b.detail.Next()) {
            b.detail.Edit();
            b.detail.DataSet()->FieldByName(QStringLiteral("D_TEXT"))->SetValue(u"mine"_qs);
            b.detail.Post();
        }
        QSqlDatabase other = fresh.connect();
        QSqlQuery hold(other);
        QVERIFY(hold.exec(fresh.isPostgres() ? u"BEGIN"_qs : u"BEGIN IMMEDIATE"_qs));
        QVERIFY(hold.exec(QStringLiteral("UPDATE DETAIL SET D_TEXT = 'held' WHERE M_ID = 1")));
        QElapsedTimer waited;
        waited.start();
        const QString failed =
            failure([&] { transact ? b.master.TransactSave() : b.master.Save(); });
        QVERIFY2(waited.elapsed() < 1200, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(failed, datamsg::databaseBusy());
        QCOMPARE(shown(), QStringList());
        QCOMPARE(b.detail.DataSet()->ChangeCount(), 3);
        QVERIFY(!b.master.dataBase()->InTransaction());
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(failure([&] { transact ? b.master.TransactSave() : b.master.Save(); }),
                 QString());
        QCOMPARE(fwschema::count(other, u"SELECT COUNT(*) FROM DETAIL WHERE D_TEXT = 'mine'"_qs),
                 3);
    }

    // The server ends the core's connection: a save (plain or in a transaction) says so once,
    // with the engine's text, and keeps the change; the next one goes through a new connection,
    // and the details' next packets too.
    void connectionEnded_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("transact");
        QTest::newRow("postgres save") << sqltest::kPostgres << false;
        QTest::newRow("postgres transact save") << sqltest::kPostgres << true;
    }
    void connectionEnded() {
        QFETCH(bool, transact);
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.detail.setPacketRecords(1);
        b.open();
        QCOMPARE(b.detail.DataSet()->RecordCount(), 1);
        b.master.Edit();
        b.master.DataSet()->FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("丙"));
        b.master.DataSet()->Post();
        const QSqlDatabase first = b.server.AppServer()->database();
        {
            QSqlQuery pid(first);
            QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
            QVERIFY(QSqlQuery(admin).exec(
                QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));
        }
        const auto save = [&] {
            return failure([&] { transact ? b.master.TransactSave() : b.master.Save(); });
        };
        const QString lost = save();
        QVERIFY2(lost.startsWith(QStringLiteral("與資料庫的連線已中斷\r錯誤訊息：")),
                 qPrintable(lost));
        QCOMPARE(shown(), QStringList());  // no box per record
        QVERIFY(b.master.HasPendingChanges());
        QCOMPARE(save(), QString());
        QVERIFY(!b.master.HasPendingChanges());
        QVERIFY(b.server.AppServer()->database().connectionName() != first.connectionName());
        QCOMPARE(fwschema::count(admin, QStringLiteral("SELECT COUNT(*) FROM MASTER WHERE "
                                                       "M_ID = 1 AND M_NAME = '丙'")),
                 1);
        b.detail.DataSet()->Last();
        QCOMPARE(b.detail.DataSet()->RecordCount(), 2);
    }

    // TransactCancel with no transaction open: nothing to roll back, the changes are dropped.
    void transactCancelWithoutTransaction_data() { sqltest::addEngineRows(); }
    void transactCancelWithoutTransaction() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        b.detail.Edit();
        b.detail.DataSet()->FieldByName(QStringLiteral("D_TEXT"))->SetValue(QStringLiteral("gone"));
        QStringList events;
        b.master.OnBeforeTransactCancel = [&](THCustomCore*) {
            events << QStringLiteral("before");
        };
        b.master.OnAfterTransactCancel = [&](THCustomCore*) { events << QStringLiteral("after"); };
        b.master.OnDoneTransactCancel = [&](THCustomCore*) { events << QStringLiteral("done"); };
        QVERIFY(!b.master.dataBase()->InTransaction());
        QCOMPARE(failure([&] { b.master.TransactCancel(); }), QString());
        QCOMPARE(events.join(QLatin1Char(',')), QStringLiteral("before,after,done"));
        QVERIFY(!b.detail.HasPendingChanges());
        QCOMPARE(b.detail.DataSet()->State(), dsBrowse);
        QVERIFY(!b.master.dataBase()->InTransaction());
    }

    // Without a remote server of the framework's kinds the core saves without a transaction and
    // without a message.
    void saveWithoutTransaction_data() { sqltest::addEngineRows(); }
    void saveWithoutTransaction() {
        FWSCHEMA_FRESH(fresh, admin);
        auto server = fwschema::server(fresh.connect());
        THrCore core;
        core.setObjectName(QStringLiteral("plain"));
        core.DataSet()->SetAppServer(server.get());
        core.setProviderName(QStringLiteral("MASTER"));
        core.setSQL(QStringLiteral("SELECT * FROM MASTER WHERE M_ID = 2"));
        core.Open();
        QCOMPARE(core.dataBase(), nullptr);
        core.Edit();
        core.DataSet()->FieldByName(QStringLiteral("M_AMOUNT"))->SetValue(99);
        core.TransactSave();
        QVERIFY(shown().isEmpty());
        QCOMPARE(fwschema::count(fresh.connect(),
                                 QStringLiteral("SELECT M_AMOUNT FROM MASTER WHERE M_ID = 2")),
                 99);
        // Written with the same text the SQL leaves the data set open.
        core.setSQL(QStringLiteral("SELECT * FROM MASTER WHERE M_ID = 2"));
        QVERIFY(core.Active());
        QCOMPARE(core.CoreMode(), cmBrowsing);
        core.setSQL(QStringLiteral("SELECT * FROM MASTER"));
        QVERIFY(!core.Active());
        QCOMPARE(core.CoreMode(), cmClosed);
    }

    // BuildConditions: the SQL cut at its first WHERE (any case), the old condition and the
    // ordering lost; the links' conditions bound, and the rows they find.
    void buildConditions_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("tail");
        for (const QString& e : {sqltest::kSqlite, sqltest::kPostgres}) {
            QTest::newRow(qPrintable(e + QStringLiteral(" where and order")))
                << e << "SELECT * FROM MASTER WHERE M_ID > 5 ORDER BY M_ID"
                << "SELECT * FROM MASTER  WHERE 1=1" << QString();
            QTest::newRow(qPrintable(e + QStringLiteral(" lower-case where")))
                << e << "SELECT * FROM MASTER\r\nwhere M_ID > 5"
                << "SELECT * FROM MASTER\r\n WHERE 1=1" << QString();
            QTest::newRow(qPrintable(e + QStringLiteral(" no where")))
                << e << "SELECT * FROM MASTER"
                << "SELECT * FROM MASTER\r\n WHERE 1=1" << QString();
            // Without a WHERE the condition goes before the closing clauses, which follow
            // every condition; brackets and quotes are passed over.
            QTest::newRow(qPrintable(e + QStringLiteral(" order, no where")))
                << e << "SELECT * FROM MASTER order\r\n by M_ID DESC"
                << "SELECT * FROM MASTER  WHERE 1=1" << "order\r\n by M_ID DESC";
            QTest::newRow(qPrintable(e + QStringLiteral(" order and limit, no where")))
                << e << "SELECT * FROM MASTER ORDER BY M_ID LIMIT 5"
                << "SELECT * FROM MASTER  WHERE 1=1" << "ORDER BY M_ID LIMIT 5";
            QTest::newRow(qPrintable(e + QStringLiteral(" group, no where")))
                << e << "SELECT M_ID, M_NAME, MAX(M_AMOUNT) AS M_AMOUNT FROM MASTER GROUP BY M_ID, M_NAME"
                << "SELECT M_ID, M_NAME, MAX(M_AMOUNT) AS M_AMOUNT FROM MASTER  WHERE 1=1"
                << "GROUP BY M_ID, M_NAME";
            QTest::newRow(qPrintable(e + QStringLiteral(" order inside, no where")))
                << e
                << "SELECT * FROM (SELECT * FROM MASTER ORDER BY M_ID) m, (SELECT 'ORDER BY' "
                   "AS x) q ORDER BY M_ID"
                << "SELECT * FROM (SELECT * FROM MASTER ORDER BY M_ID) m, (SELECT 'ORDER BY' AS "
                   "x) q  WHERE 1=1"
                << "ORDER BY M_ID";
        }
    }
    void buildConditions() {
        FWSCHEMA_FRESH(fresh, admin);
        QFETCH(QString, sql);
        QFETCH(QString, first);
        QFETCH(QString, tail);
        auto server = fwschema::server(fresh.connect());
        THrCore core;
        core.DataSet()->SetAppServer(server.get());
        core.setProviderName(QStringLiteral("MASTER"));
        core.setSQL(sql.split(QStringLiteral("\r\n")));

        // Two controls: a name typed as a prefix with a quote in it, an amount compared.
        TClientDataSet typed;
        typed.FieldDefs().Add({QStringLiteral("M_NAME"), ftString, 40});
        typed.FieldDefs().Add({QStringLiteral("M_AMOUNT"), ftInteger});
        typed.CreateDataSet();
        typed.Append();
        typed.FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("O'"));
        typed.FieldByName(QStringLiteral("M_AMOUNT"))->SetValue(20);
        TSQLScript like, atLeast;
        atLeast.setCommand(scBigEqual);
        TCoreDataLink nameLink, amountLink, silent;
        nameLink.OnGetCondition = [&](TCoreDataLink*, TSQLConditions& into) {
            like.AddCondition(typed.FieldByName(QStringLiteral("M_NAME")), into);
        };
        amountLink.OnGetCondition = [&](TCoreDataLink*, TSQLConditions& into) {
            atLeast.AddCondition(typed.FieldByName(QStringLiteral("M_AMOUNT")), into);
        };
        for (TCoreDataLink* l : {&nameLink, &amountLink, &silent}) l->SetCore(&core);
        QStringList text;
        core.BuildConditions(text);
        QStringList expected{first, QStringLiteral(" AND M_NAME LIKE 'O''%'"),
                             QStringLiteral(" AND M_AMOUNT >= 20")};
        if (!tail.isEmpty()) expected << tail;
        QCOMPARE(text, expected);
        TSQLConditions c;
        core.BuildConditions(c);
        QCOMPARE(c.lines.size(), 3);
        QCOMPARE(c.tail, tail);
        QVERIFY(!c.lines.join(QString()).contains(QLatin1String("O'")));
        core.setSQL(c);
        QCOMPARE(core.DisplaySQL(), text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        core.Open();
        QCOMPARE(core.DataSet()->RecordCount(), 1);
        QCOMPARE(core.DataSet()->FieldByName(QStringLiteral("M_ID"))->AsInteger(), 2);
        // A query built again from its own text keeps it (no blank gained each time), and
        // its closing clauses.
        core.BuildConditions(text);
        QCOMPARE(text.value(0), first);
        QCOMPARE(text.size(), expected.size());
        QCOMPARE(text.last(), expected.last());
    }

    // ResyncLink with one link field: the SQL ends with the link condition, in text form for
    // display and bound for the engine; the records of the master's current row.
    void resyncLink_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("masterId");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("masterField");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("records");
        for (const QString& e : {sqltest::kSqlite, sqltest::kPostgres}) {
            QTest::newRow(qPrintable(e + QStringLiteral(" integer")))
                << e << 1 << "M_ID"
                << "M_ID"
                << "WHERE 1=1 AND M_ID = 1" << 2;
            QTest::newRow(qPrintable(e + QStringLiteral(" text with quote")))
                << e << 2 << "D_TEXT"
                << "M_NAME"
                << "WHERE 1=1 AND D_TEXT = 'O''Brien'" << 0;
            QTest::newRow(qPrintable(e + QStringLiteral(" null number")))
                << e << 3 << "M_ID"
                << "M_AMOUNT"
                << "WHERE 1=1 AND M_ID = \"\"" << 0;
        }
    }
    void resyncLink() {
        FWSCHEMA_FRESH(fresh, admin);
        QFETCH(int, masterId);
        QFETCH(QString, link);
        QFETCH(QString, masterField);
        QFETCH(QString, tail);
        QFETCH(int, records);
        Bench b(fresh);
        b.master.setSQL(QStringLiteral("SELECT * FROM MASTER WHERE M_ID = %1").arg(masterId));
        b.master.Open();
        b.detail.setLinkFields(link);
        b.detail.setMasterFields(masterField);
        QString asked;
        b.detail.OnResyncLink = [&asked](QObject*, QString& extra) { asked = extra; };
        b.detail.ResyncLink(&b.master);
        QCOMPARE(b.detail.DisplaySQL(),
                 QStringLiteral("SELECT * FROM DETAIL ") + tail + QStringLiteral("\r\n"));
        QCOMPARE(b.detail.SQL().size(), 1);
        QVERIFY(b.detail.SQL().first().endsWith(QLatin1String(":qc1")));
        QVERIFY(b.detail.Active());
        QCOMPARE(b.detail.DataSet()->RecordCount(), records);

        // An extra text from OnResyncLink follows after a blank.
        b.detail.OnResyncLink = [](QObject*, QString& extra) {
            extra = QStringLiteral("ORDER BY D_NO");
        };
        b.detail.ResyncLink(&b.master);
        QVERIFY(b.detail.DisplaySQL().endsWith(tail + QStringLiteral(" ORDER BY D_NO\r\n")));
        QCOMPARE(b.detail.DataSet()->RecordCount(), records);
    }

    // Following the master with the same statement reads the list again in place: the fields
    // stay (no close the controls would see), the rows are the server's of now; columns that
    // came back otherwise give new fields.
    void resyncLinkInPlace_data() { sqltest::addEngineRows(); }
    void resyncLinkInPlace() {
        SQLTEST_FRESH(fresh);
        QSqlDatabase admin = fresh.connect();
        QString error;
        QVERIFY2(fwschema::create(admin, &error), qPrintable(error));
        Bench b(fresh);
        b.master.setSQL(QStringLiteral("SELECT * FROM MASTER ORDER BY M_ID"));
        b.open();
        TDataSet* d = b.detail.DataSet();
        QCOMPARE(d->RecordCount(), 2);
        TField* text = d->FieldByName(QStringLiteral("D_TEXT"));
        QVERIFY(b.master.DataSet()->Locate(QStringLiteral("M_ID"), {2}));
        b.detail.ResyncLink(&b.master);
        QCOMPARE(d->FieldByName(QStringLiteral("D_TEXT")), text);
        QCOMPARE(d->State(), dsBrowse);
        QCOMPARE(d->RecordCount(), 1);
        QCOMPARE(text->AsString(), QStringLiteral("c"));
        // A row another connection added since is read (nothing kept from before).
        QSqlQuery q(admin);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO DETAIL VALUES (2, 2, 'd')")));
        b.detail.ResyncLink(&b.master);
        QCOMPARE(d->RecordCount(), 2);
        QCOMPARE(d->FieldByName(QStringLiteral("D_TEXT")), text);
        // A column added meanwhile: new fields, the new column among them.
        q.finish();
        QVERIFY2(q.exec(QStringLiteral("ALTER TABLE DETAIL ADD COLUMN D_MORE VARCHAR(4)")),
                 qPrintable(q.lastError().text()));
        QVERIFY(b.master.DataSet()->Locate(QStringLiteral("M_ID"), {1}));
        b.detail.ResyncLink(&b.master);
        QCOMPARE(d->RecordCount(), 2);
        QVERIFY(d->FindField(QStringLiteral("D_MORE")));
        QCOMPARE(d->FieldByName(QStringLiteral("D_TEXT"))->AsString(), QStringLiteral("a"));
    }

    // Field lists that cannot be paired: an error naming them, and nothing changed.
    void resyncLinkUnpaired_data() { sqltest::addEngineRows(); }
    void resyncLinkUnpaired() {
        FWSCHEMA_FRESH(fresh, admin);
        Bench b(fresh);
        b.open();
        const QStringList sql = b.detail.SQL();
        b.detail.setLinkFields(QStringLiteral("M_ID;D_NO"));
        QCOMPARE(failure([&] { b.detail.ResyncLink(&b.master); }),
                 THCustomCore::LinkFieldsText(QStringLiteral("M_ID;D_NO / M_ID")));
        b.detail.setLinkFields(QStringLiteral("M_ID"));
        b.detail.setMasterFields(QStringLiteral("NO_SUCH"));
        QCOMPARE(failure([&] { b.detail.ResyncLink(&b.master); }),
                 THCustomCore::LinkFieldsText(QStringLiteral("NO_SUCH")));
        QCOMPARE(b.detail.SQL(), sql);
        QVERIFY(b.detail.Active());
        // Without a master, or with an empty list, nothing happens.
        b.detail.ResyncLink(nullptr);
        b.detail.setMasterFields(QString());
        b.detail.ResyncLink(&b.master);
        QCOMPARE(b.detail.SQL(), sql);
    }

    void reconcileTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "資料已被其他使用者異動,資料無法更新,";
        QTest::newRow("9729") << 9729 << "鍵值重覆,資料無法新增！";
        QTest::newRow("9996") << 9996 << "鍵值重覆,資料無法更新！";
        QTest::newRow("other") << 9804 << "錯誤訊息：缺少值\r錯誤代號：9804";
    }
    void reconcileTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(THrCore::ReconcileText(code, QStringLiteral("缺少值")), text);
        QCOMPARE(THrCore::ApplyFailedText(QStringLiteral("c1")),
                 QStringLiteral("資料異動失敗!!! (c1)"));
    }

    // Modes, property writes and removal notices, without a server.
    void modesAndNotices() {
        THrCore core;
        QCOMPARE(core.PacketRecords(), 5);
        QCOMPARE(core.DataSet()->objectName(), QStringLiteral("DataSet"));
        QCOMPARE(core.DataSource()->objectName(), QStringLiteral("DataSource"));
        QCOMPARE(core.DataSet()->Core(), &core);
        QCOMPARE(core.DataSource()->DataSet(), core.DataSet());
        core.setMasterFields(QStringLiteral(";A;;B;"));
        QCOMPARE(core.MasterFields(), QStringLiteral("A;B"));
        core.setLinkFields(QStringLiteral("A ; B"));
        QCOMPARE(core.LinkFields(), QStringLiteral("A ; B"));
        core.setPacketRecords(7);
        core.setProviderName(QStringLiteral("P"));
        QCOMPARE(core.DataSet()->PacketRecords(), 7);
        QCOMPARE(core.DataSet()->ProviderName(), QStringLiteral("P"));

        THrQuery& q = *core.DataSet();
        q.FieldDefs().Add({QStringLiteral("A"), ftInteger});
        q.CreateDataSet();
        core.setActive(false);
        QCOMPARE(core.CoreMode(), cmClosed);
        q.CreateDataSet();
        core.setActive(true);  // already open: no change of mode
        core.Insert();
        QCOMPARE(core.CoreMode(), cmInserting);
        core.Post();
        QCOMPARE(core.CoreMode(), cmBrowsing);
        core.Edit();
        QCOMPARE(core.CoreMode(), cmEditing);
        core.CancelRecord();
        QCOMPARE(core.CoreMode(), cmBrowsing);
        QStringList calls;
        TCoreDataLink link;
        link.OnQueryStyle = [&](TCoreDataLink*) { calls << QStringLiteral("query"); };
        link.OnRestyle = [&](TCoreDataLink*) { calls << QStringLiteral("restyle"); };
        link.OnRemain = [&](TCoreDataLink*, int kind) { calls << QString::number(kind); };
        link.OnValidate = [&](TCoreDataLink*) { calls << QStringLiteral("validate"); };
        link.OnUserChange = [&](TCustomUSER* u) {
            calls << (u ? QStringLiteral("user") : QStringLiteral("no user"));
        };
        link.OnDataSourceChange = [&](TDataSource* s) { calls << s->objectName(); };
        core.AttachLink(&link);
        core.AttachLink(&link);
        QCOMPARE(core.Links().size(), 1);
        core.BeginQuery();
        QCOMPARE(core.CoreMode(), cmQuery);
        core.EndQuery();
        QCOMPARE(core.CoreMode(), cmBrowsing);
        core.SendRemain(2);
        core.Insert();
        core.Post();
        core.DeleteAllRecords();
        QVERIFY(q.IsEmpty());

        // The user: written into the data set, announced to the links; its removal noticed.
        auto* user = new TCustomUSER;
        core.setUSERMan(user);
        QCOMPARE(q.USERMan(), user);
        user->setRights(urAll);
        delete user;
        QCOMPARE(core.USERMan(), nullptr);

        // Another data source; when it goes the own one is current again.
        auto* other = new TDataSource;
        other->setObjectName(QStringLiteral("other"));
        core.setDataSource(other);
        QCOMPARE(other->DataSet(), core.DataSet());
        delete other;
        QCOMPARE(core.DataSource(), core.OwnDataSource());

        QCOMPARE(calls.join(QLatin1Char(',')),
                 QStringLiteral("DataSource,query,restyle,2,validate,user,user,other,DataSource"));

        // Another data set; when it goes the own one is the core's again.
        auto* mine = new THrQuery;
        core.setDataSet(mine);
        QCOMPARE(core.DataSet(), mine);
        QCOMPARE(mine->Core(), &core);
        QCOMPARE(core.DataSource()->DataSet(), mine);
        delete mine;
        QCOMPARE(core.DataSet(), core.OwnDataSet());
        QCOMPARE(core.DataSource()->DataSet(), core.OwnDataSet());

        // Master: never its own; a master that goes leaves none.
        auto* master = new THrCore;
        core.setMaster(&core);
        QCOMPARE(core.Master(), nullptr);
        core.setMaster(master);
        core.setMaster(master);
        QCOMPARE(master->Details().size(), 1);
        delete master;
        QCOMPARE(core.Master(), nullptr);
    }

    void loadingAndDesigner() {
        THCustomCore* seen = nullptr;
        {
            THrCore core;
            core.Designer()->OnDesignerDestroy = [&seen](THCustomCore* c) { seen = c; };
            THrQuery& q = *core.DataSet();
            q.FieldDefs().Add({QStringLiteral("A"), ftInteger});
            q.setObjectName(QStringLiteral("coreA"));
            TField* f = q.AddField(QStringLiteral("A"), ftInteger);
            f->SetName(QStringLiteral("COREAA"));
            core.setObjectName(QStringLiteral("coreA"));
            core.SetName(QStringLiteral("coreB"));
            QCOMPARE(f->Name(), QStringLiteral("COREAA"));  // not while running
            core.setDesigning(true);
            core.SetName(QStringLiteral("coreC"));
            QCOMPARE(f->Name(), QStringLiteral("COREAA"));  // the start was "coreB"
            core.SetName(QStringLiteral("coreA"));
            core.SetName(QStringLiteral("coreZ"));
            QCOMPARE(f->Name(), QStringLiteral("coreZA"));
            // Opened when loaded; while designing a failure is shown, not raised.
            core.BeginLoad();
            core.setActive(true);
            QVERIFY(!core.Active());
            core.EndLoad();
            QVERIFY(!core.Active());
            QCOMPARE(shown().size(), 1);
            seen = nullptr;
        }
        QVERIFY(seen != nullptr);
    }

    // The server list's walk closes active cores and open queries.
    void serverListWalk() {
        QObject window;
        auto* core = new THrCore(&window);
        core->DataSet()->FieldDefs().Add({QStringLiteral("A"), ftInteger});
        core->DataSet()->CreateDataSet();
        auto* query = new THrQuery(&window);
        query->FieldDefs().Add({QStringLiteral("A"), ftInteger});
        query->CreateDataSet();
        QVERIFY(core->Active());
        QVERIFY(query->Active());
        serverlist::resetComponents({&window}, nullptr);
        QVERIFY(!core->Active());
        QVERIFY(!query->Active());
    }
};

QTEST_GUILESS_MAIN(TestHrCore)
#include "test_HrCore.moc"
