// The client query: its right checks with their messages, the parameters its SQL gives, the SQL
// hand-over and the bound values at opening, ApplyAll in detail order, and empty texts posted
// as null.
#include "FwDataSchema.h"
#include "SqlTestDb.h"

#include "framework/data/QelHRCore.h"
#include "framework/data/QelHrQuery.h"
#include "framework/data/QelUSER.h"
#include "platform/data/TProvider.h"

#include <QtTest>

namespace {

// A query over an in-memory record set (no server): enough for the right checks.
void makeInMemory(THrQuery& q) {
    // Builds the set in order: the field definitions must be there before CreateDataSet. It then
    // holds one posted row, M_ID 1 with M_NAME unset, so that Edit and Delete have a current
    // record.
    q.FieldDefs().Add({QStringLiteral("M_ID"), ftInteger});
    q.FieldDefs().Add({QStringLiteral("M_NAME"), ftString, 40});
    q.CreateDataSet();
    // This Append and Post run before rights() attaches a user. With a restricted user attached
    // first, the setup itself could be refused.
    q.Append();
    q.FieldByName(QStringLiteral("M_ID"))->SetValue(1);
    q.Post();
}

// Runs the step and gives the message it raised, or "ok".
template <typename Step>
QString outcome(Step step) {
    // A right refusal comes back as its bare message, so a row can compare it with the query's own
    // text. A database error gets the prefix "db: " and cannot be mistaken for one. Exceptions of
    // other types pass through and fail the test.
    try {
        step();
    } catch (const EUserRole& e) {
        return e.message();
    } catch (const EDatabaseError& e) {
        return QStringLiteral("db: ") + e.message();
    }
    return QStringLiteral("ok");
}

}  // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, that
// partner fills a table first and the test runs once per row.
class TestHrQuery : public QObject {
    Q_OBJECT

private slots:
    void rights_data() {
        // 0 and -1 differ: 0 attaches a user who holds no right, so Insert is refused, while -1
        // attaches no user, so the same steps pass.
        QTest::addColumn<int>("rights");  // -1: no user
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("expected");
        const QString add = THrQuery::NoAddRightText();
        const QString modify = THrQuery::NoModifyRightText();
        const QString del = THrQuery::NoDeleteRightText();
        const QString ok = QStringLiteral("ok");
        for (const char* step : {"insert+post", "edit+post", "delete"})
            QTest::newRow(qPrintable(QStringLiteral("no user ") + QLatin1String(step)))
                << -1 << step << ok;
        QTest::newRow("query only: insert") << int(urQuery) << "insert" << ok;
        // The add right is asked at two points. With urQuery alone Insert passes, since it may
        // start a query, and the refusal comes at Post; with rights 0 Insert is already refused.
        QTest::newRow("query only: post it") << int(urQuery) << "insert+post" << add;
        QTest::newRow("query only: edit") << int(urQuery) << "edit" << modify;
        QTest::newRow("query only: delete") << int(urQuery) << "delete" << del;
        QTest::newRow("nothing: insert") << 0 << "insert" << add;
        QTest::newRow("add, no modify: edit") << int(urAdd) << "edit" << modify;
        // Posting a new row asks for the add right, not the modify right, so urAdd is enough here.
        // The next row shows the reverse: urModify with urQuery gets past Insert but not past
        // Post.
        QTest::newRow("add, no modify: insert+post") << int(urAdd) << "insert+post" << ok;
        QTest::newRow("modify, no add: insert+post")
            << int(urModify | urQuery) << "insert+post" << add;
        QTest::newRow("modify: edit+post") << int(urModify) << "edit+post" << ok;
        QTest::newRow("all: delete") << int(urAll) << "delete" << ok;
        // In query entry a user with the query right is refused at Post with the modify text, even
        // when holding all rights. Without urQuery, as in the next row, the same steps pass.
        QTest::newRow("all in query entry: post") << int(urAll) << "query+post" << modify;
        QTest::newRow("no query right in query entry: post")
            << int(urAdd | urModify) << "query+post" << ok;
    }
    void rights() {
        QFETCH(int, rights);
        QFETCH(QString, step);
        QFETCH(QString, expected);
        // Declared before core, so it is destroyed after it and the pointer handed to setUSERMan
        // stays valid for as long as core lives.
        TCustomUSER user;
        THrCore core;
        THrQuery& q = *core.OwnDataSet();
        makeInMemory(q);
        // Row value -1 skips this block, so it never reaches the cast to quint8, where it would
        // turn into 255.
        if (rights >= 0) {
            user.setRights(quint8(rights));
            core.setUSERMan(&user);
            QCOMPARE(q.USERMan(), &user);
        }
        const TDataSetState before = q.State();
        // Step names are compared whole, so "insert" does not also run the "insert+post" branch. A
        // misspelt name in the table would run nothing and give "ok".
        const QString got = outcome([&] {
            if (step == QLatin1String("insert")) q.Insert();
            if (step == QLatin1String("insert+post")) {
                q.Insert();
                q.FieldByName(QStringLiteral("M_ID"))->SetValue(2);
                q.Post();
            }
            if (step == QLatin1String("edit")) q.Edit();
            if (step == QLatin1String("edit+post")) {
                q.Edit();
                q.FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("x"));
                q.Post();
            }
            if (step == QLatin1String("delete")) q.Delete();
            if (step == QLatin1String("query+post")) {
                // Query entry is begun on the core, and Insert goes through the core too; the
                // field is then written and posted on the query that the core owns.
                core.BeginQuery();
                core.Insert();
                q.FieldByName(QStringLiteral("M_NAME"))->SetValue(QStringLiteral("x"));
                q.Post();
            }
        });
        QCOMPARE(got, expected);
        // A refusal before the step leaves the state as it was.
        if (got != QLatin1String("ok") && !step.contains(QLatin1String("post")))
            QCOMPARE(q.State(), before);
    }

    void parameters_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("double colon") << "SELECT a::text FROM t WHERE x = '1'" << QStringList();
        // The names come in order of first appearance: :A, :B-like repeats aside, is listed once
        // although it stands twice, then :C, which gives A,C.
        QTest::newRow("twice is one") << "SELECT * FROM t WHERE a = :A OR b = :A AND c = :C"
                                      << QStringList{QStringLiteral("A"), QStringLiteral("C")};
        QTest::newRow("quoted text skipped")
            << "SELECT ':NO', \":NOT\" FROM t WHERE a=:YES" << QStringList{QStringLiteral("YES")};
        // The quotes around the name are dropped but its space is kept. Quotes that follow a colon
        // therefore enclose a name, while quoted text without one is skipped.
        QTest::newRow("quoted name")
            << "SELECT * FROM t WHERE a = :\"MY NAME\"" << QStringList{QStringLiteral("MY NAME")};
        // A comma, a closing bracket and a semicolon each end the text around a name without
        // becoming part of it, so the list is P1,P2.
        QTest::newRow("ends") << "SELECT * FROM t WHERE a IN (:P1,:P2);"
                              << QStringList{QStringLiteral("P1"), QStringLiteral("P2")};
    }
    void parameters() {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        THrQuery q;
        q.setSQL(sql);
        QStringList got;
        for (int i = 0; i < q.Params().Count(); ++i) {
            got << q.Params()[i].Name;
            // Setting the SQL gives a parameter its name alone; its data type and direction stay
            // unknown until something else sets them.
            QCOMPARE(q.Params()[i].DataType, ftUnknown);
            QCOMPARE(q.Params()[i].ParamType, ptUnknown);
        }
        QCOMPARE(got, names);
    }

    // While designing the values of parameters that stay are kept; at run time none are.
    void designKeepsParameterValues() {
        THrQuery q;
        // With designing on, A keeps its 1 when the second text replaces the first, B is gone
        // because the new text lacks it, and C is new. With designing off, setting a text that
        // still holds :A clears its value.
        q.setDesigning(true);
        q.setSQL(QStringLiteral("SELECT * FROM t WHERE a = :A AND b = :B"));
        q.Params().ParamByName(QStringLiteral("A")).Value = 1;
        q.setSQL(QStringLiteral("SELECT * FROM t WHERE a = :A AND c = :C"));
        QCOMPARE(q.Params().ParamByName(QStringLiteral("A")).Value, QVariant(1));
        QVERIFY(!q.Params().FindParam(QStringLiteral("B")));
        q.setDesigning(false);
        q.setSQL(QStringLiteral("SELECT * FROM t WHERE a = :A"));
        QVERIFY(q.Params().ParamByName(QStringLiteral("A")).Value.isNull());
    }

    void openHandsOverSqlAndBindsValues_data() { sqltest::addEngineRows(); }
    void openHandsOverSqlAndBindsValues() {
        FWSCHEMA_FRESH(fresh, db);
        auto server = fwschema::server(db);
        THrQuery q;
        q.SetAppServer(server.get());
        q.SetProviderName(QStringLiteral("MASTER"));
        // The text has to be set before the value, because the parameter list is made from the
        // text and NAME does not exist earlier.
        q.setSQL(QStringList{QStringLiteral("SELECT * FROM MASTER"),
                             QStringLiteral("WHERE M_NAME = :NAME")});
        // The apostrophe would end a quoted literal if the value were pasted into the SQL. Finding
        // exactly the row with M_ID 2 shows that it was bound as a value.
        q.Params().ParamByName(QStringLiteral("NAME")).Value = QStringLiteral("O'Brien");
        q.Open();
        QCOMPARE(server->provider(QStringLiteral("MASTER"))->CommandText(), q.SQLText());
        QVERIFY(q.SQLText().endsWith(QLatin1String("\r\n")));
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("M_ID"))->AsInteger(), 2);

        // Writing the same text leaves it open; another text closes it.
        q.setSQL(q.SQL());
        QVERIFY(q.Active());
        q.setSQL(QStringLiteral("SELECT * FROM MASTER"));
        QVERIFY(!q.Active());

        // An unknown provider: the hand-over is skipped and the open reports its own error.
        q.SetProviderName(QStringLiteral("NONE"));
        // The lambda lets outcome() turn the EDatabaseError into text, so the test can go on and
        // check that the failed open left the query inactive.
        QVERIFY(outcome([&] { q.Open(); }).startsWith(QLatin1String("db: ")));
        QVERIFY(!q.Active());
    }

    // Details send first, in attach order, then the master: seen in the order the server's
    // refusals reach the queries (read-only providers refuse every change).
    void applyAllDetailsFirst_data() { sqltest::addEngineRows(); }
    void applyAllDetailsFirst() {
        FWSCHEMA_FRESH(fresh, db);
        auto server = fwschema::server(db);
        server->RegisterProvider(QStringLiteral("RO_MASTER"), QStringLiteral("MASTER"), {});
        server->RegisterProvider(QStringLiteral("RO_DETAIL"), QStringLiteral("DETAIL"), {});
        server->RegisterProvider(QStringLiteral("RO_NOTE"), QStringLiteral("NOTE"), {});
        QStringList order;
        THrQuery master, detail1, detail2;
        // Each entry gives a query, its table and a text column to change. The table name also
        // serves as object name and, with RO_ in front, as provider name, which is how the
        // refusals are told apart.
        const QList<std::tuple<THrQuery*, const char*, const char*>> all = {
            {&master, "MASTER", "M_NAME"},
            {&detail2, "NOTE", "N_TEXT"},
            {&detail1, "DETAIL", "D_TEXT"}};
        for (const auto& [q, name, text] : all) {
            q->setObjectName(QString::fromLatin1(name));
            q->SetAppServer(server.get());
            q->SetProviderName(QStringLiteral("RO_") + QString::fromLatin1(name));
            q->setSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(name));
            q->OnReconcileError = [&order](TClientDataSet* d, const EReconcileError&, TUpdateKind,
                                           TReconcileAction&) { order << d->objectName(); };
            q->Open();
            // One posted edit leaves a pending change in each query, so each should add its name
            // to the order once.
            q->Edit();
            q->FieldByName(QString::fromLatin1(text))->SetAsString(QStringLiteral("z"));
            q->Post();
        }
        // NOTE is attached first although detail1 is declared before detail2. The expected order
        // NOTE,DETAIL can therefore not come from the order of declaration.
        detail2.setMaster(&master);
        detail1.setMaster(&master);
        detail1.setMaster(&master);  // once only
        QCOMPARE(master.Details().size(), 2);
        QStringList events;
        // Each event notes the refusals seen so far. Before the sending the list is empty, so
        // "before" is followed by an empty entry, which explains the double slash in
        // "before//after/NOTE,DETAIL,MASTER".
        master.OnApplyAllBefore = [&](THrQuery*) {
            events << QStringLiteral("before") << order.join(QLatin1Char(','));
        };
        master.OnApplyAllAfter = [&](THrQuery*) {
            events << QStringLiteral("after") << order.join(QLatin1Char(','));
        };
        master.ApplyAll(-1);
        // MASTER at the end also shows that refused details do not keep the master from being sent
        // when the limit is -1.
        QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("NOTE,DETAIL,MASTER"));
        QCOMPARE(events.join(QLatin1Char('/')), QStringLiteral("before//after/NOTE,DETAIL,MASTER"));

        // CancelAll drops every pending change, details first.
        master.CancelAll();
        // CancelAll was called on the master alone, yet the loop looks at both details as well.
        for (const auto& [q, name, text] : all) QCOMPARE(q->ChangeCount(), 0);
    }

    void emptyTextPostedAsNull_data() { sqltest::addEngineRows(); }
    void emptyTextPostedAsNull() {
        FWSCHEMA_FRESH(fresh, db);
        auto server = fwschema::server(db);
        THrQuery q;
        q.SetAppServer(server.get());
        q.SetProviderName(QStringLiteral("MASTER"));
        q.setSQL(QStringLiteral("SELECT * FROM MASTER WHERE M_ID = 1"));
        q.Open();
        q.Edit();
        // This string is empty but not null in Qt's sense, so the null seen after Post comes from
        // the query and not from the value passed in.
        q.FieldByName(QStringLiteral("M_NAME"))->SetValue(QString(QLatin1String("")));
        q.Post();
        QVERIFY(q.FieldByName(QStringLiteral("M_NAME"))->IsNull());
        QString refused;
        q.OnReconcileError = [&](TClientDataSet*, const EReconcileError& e, TUpdateKind,
                                 TReconcileAction&) { refused = e.message() + e.nativeText(); };
        const int errors = q.ApplyUpdates(-1);
        // Compared before the error count, so that a refusal shows the server's text in the test
        // output rather than a bare number.
        QCOMPARE(refused, QString());
        QCOMPARE(errors, 0);
        // A separate connection reads the row, so the check covers what was committed to the
        // database and not the query's own copy.
        QSqlDatabase other = fresh.connect();
        QCOMPARE(fwschema::count(
                     other, QStringLiteral(
                                "SELECT COUNT(*) FROM MASTER WHERE M_ID = 1 AND M_NAME IS NULL")),
                 1);
    }

    void masterAndUserRemoval() {
        // Both are on the heap because they have to die before detail, which must then report null
        // for each instead of keeping a dangling pointer.
        auto* master = new THrQuery;
        auto* user = new TCustomUSER;
        THrQuery detail;
        detail.setMaster(master);
        detail.setUSERMan(user);
        // The call is ignored rather than clearing the link: the earlier master is still there in
        // the next check.
        detail.setMaster(&detail);  // never its own master
        QCOMPARE(detail.Master(), master);
        delete master;
        delete user;
        QCOMPARE(detail.Master(), nullptr);
        QCOMPARE(detail.USERMan(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestHrQuery)
#include "test_HrQuery.moc"
