// The data set's states, moves and editing steps with their events, fields, data sources and
// links, and the client data set's change log, on an in-memory client data set.
#include "platform/data/EDatabaseError.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TFieldDataLink.h"
#include "platform/os/VclErrors.h"

#include <QTest>

namespace {

// An in-memory data set of (k integer, name text) with rows 1 "a", 2 "b", 3 "c".
std::unique_ptr<TClientDataSet> makeSet(int rows = 3) {
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add({QStringLiteral("k"), ftInteger});
    ds->FieldDefs().Add({QStringLiteral("name"), ftString, 10});
    // Creates and opens the set from the definitions above, which therefore have to be added
    // first.
    ds->CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        // Append enters the insert state, without which SetValue would raise; Post then stores the
        // row and returns to browsing. Each row also enters the change log, so a fresh set of
        // three already counts three changes.
        ds->Append();
        ds->FieldByName(QStringLiteral("k"))->SetValue(i);
        // Row 1 gives u'a' + 1 - 1, that is "a", and row 3 gives "c".
        ds->FieldByName(QStringLiteral("name"))->SetAsString(QString(QChar(u'a' + i - 1)));
        ds->Post();
    }
    return ds;
}

// Names separated by "|"; "|" alone gives one empty name.
QStringList list(const char* names) {
    // Empty parts are kept, so "A|c|" gives three names, the last one empty, which is how a row
    // without a name is expected.
    return QString::fromUtf8(names).split(u'|');
}

// Reads the names by walking the set itself, so the cursor ends on the last record, scroll events
// are raised and a pending edit is posted or cancelled by the first move. Callers go back to a
// known record afterwards.
QStringList names(TDataSet& ds) {
    QStringList out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName(QStringLiteral("name"))->AsString();
        ds.Next();
    }
    return out;
}

// Records every event of a data set by name.
struct EventLog {
    QStringList seen;
    // Each handler appends its own name to seen, so the order of the list is the order of the
    // events. Assigning replaces the handler set before; a test that needs its own must set it
    // after watch and record the name itself, as editingSteps does for OnNewRecord.
    void watch(TDataSet& ds) {
        const auto on = [this](const char* name) {
            return [this, name](TDataSet*) { seen << QString::fromLatin1(name); };
        };
        ds.BeforeInsert = on("BeforeInsert");
        ds.AfterInsert = on("AfterInsert");
        ds.BeforeEdit = on("BeforeEdit");
        ds.AfterEdit = on("AfterEdit");
        ds.BeforePost = on("BeforePost");
        ds.AfterPost = on("AfterPost");
        ds.BeforeCancel = on("BeforeCancel");
        ds.AfterCancel = on("AfterCancel");
        ds.BeforeDelete = on("BeforeDelete");
        ds.AfterDelete = on("AfterDelete");
        ds.BeforeScroll = on("BeforeScroll");
        ds.AfterScroll = on("AfterScroll");
        ds.OnNewRecord = on("OnNewRecord");
    }
    // Empties the log as it returns it, so each call covers the events since the one before.
    // Called without using the result, it discards the events of preparing moves.
    QString take() {
        const QString s = seen.join(u' ');
        seen.clear();
        return s;
    }
};

class Link : public TFieldDataLink {};

}  // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void moves() {
        auto ds = makeSet();
        QCOMPARE(ds->RecordCount(), 3);
        ds->First();
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        QCOMPARE(ds->RecNo(), 1);
        // Moving back from the first record is no error: the cursor stays and Bof remains true.
        ds->Prior();
        QVERIFY(ds->Bof());
        QCOMPARE(ds->RecNo(), 1);
        ds->Next();
        QVERIFY(!ds->Bof());
        QCOMPARE(ds->FieldByName(QStringLiteral("k"))->AsInteger(), 2);
        // The flags are right while the move is heard.
        QList<bool> eofSeen;
        // Eof turns true when a Next finds no further record, not on arrival at the last one. From
        // record 2 the three calls give false on reaching 3, true on finding the end, and no event
        // at all, hence two entries.
        ds->AfterScroll = [&](TDataSet* d) { eofSeen << d->Eof(); };
        ds->Next();  // to the last record: not yet at the end
        ds->Next();  // finds the end: heard, without a move
        ds->Next();  // already at the end: nothing happens
        QCOMPARE(eofSeen, (QList<bool>{false, true}));
        ds->AfterScroll = nullptr;
        // Unlike a Next that arrives at record 3, Last sets Eof at once.
        ds->Last();
        QVERIFY(ds->Eof());
        QCOMPARE(ds->RecNo(), 3);
        ds->Next();  // past the last record: stays on it
        QCOMPARE(ds->RecNo(), 3);
        // The result is the number of records really moved: from 3 only two steps back are
        // possible, so -10 returns -2 and leaves Bof set.
        QCOMPARE(ds->MoveBy(-10), -2);
        QVERIFY(ds->Bof());
        ds->SetRecNo(2);
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("b"));
        QVERIFY(ds->Locate(QStringLiteral("name"), {QStringLiteral("c")}));
        QCOMPARE(ds->RecNo(), 3);
        // A failed search leaves the cursor alone, and Lookup reads from another row without
        // moving to it; the record number after both is still the 3 that the first Locate reached.
        QVERIFY(!ds->Locate(QStringLiteral("name"), {QStringLiteral("x")}));
        QCOMPARE(ds->Lookup(QStringLiteral("k"), {1}, QStringLiteral("name")).toString(),
                 QStringLiteral("a"));
        QCOMPARE(ds->RecNo(), 3);

        // With no rows both flags are true, the record number is 0 and fields read as null, so
        // reading is harmless while Delete raises. Once closed, even a move raises.
        auto empty = makeSet(0);
        QVERIFY(empty->IsEmpty());
        QVERIFY(empty->Bof() && empty->Eof());
        QCOMPARE(empty->RecNo(), 0);
        QVERIFY(empty->FieldByName(QStringLiteral("k"))->IsNull());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, empty->Delete());
        empty->Close();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, empty->First());
    }

    void editingSteps() {
        auto ds = makeSet();
        EventLog log;
        log.watch(*ds);
        // Replaces the handler from watch, so it has to log its own name to keep the expected
        // event order complete.
        ds->OnNewRecord = [&](TDataSet* d) {
            log.seen << QStringLiteral("OnNewRecord");
            d->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("new"));
        };
        ds->First();
        log.take();

        ds->Insert();
        QCOMPARE(ds->State(), dsInsert);
        QCOMPARE(log.take(),
                 QStringLiteral("BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"));
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("new"));
        QVERIFY(!ds->Modified());  // defaults from OnNewRecord do not count as typing
        // Text is converted to the field's type, here the integer 9.
        ds->FieldByName(QStringLiteral("k"))->SetAsString(QStringLiteral("9"));
        ds->Post();
        QCOMPARE(log.take(), QStringLiteral("BeforePost AfterPost"));
        QCOMPARE(ds->State(), dsBrowse);
        QCOMPARE(ds->RecNo(), 1);  // inserted before the current record
        QCOMPARE(names(*ds), list("new|a|b|c"));

        ds->First();
        log.take();
        ds->Edit();
        QCOMPARE(log.take(), QStringLiteral("BeforeEdit AfterEdit"));
        ds->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("changed"));
        // While the record is being edited, OldValue gives the value from before this Edit: the
        // row was posted as "new", so that is what it returns.
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->OldValue().toString(),
                 QStringLiteral("new"));
        ds->Cancel();
        QCOMPARE(log.take(), QStringLiteral("BeforeCancel AfterCancel"));
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("new"));

        // The cursor is still on the inserted row after Cancel, so this removes it and the count
        // goes from 4 back to 3.
        ds->Delete();
        QCOMPARE(log.take(), QStringLiteral("BeforeDelete BeforeScroll AfterDelete AfterScroll"));
        QCOMPARE(ds->RecordCount(), 3);

        // A Before event that raises stops the step before the state changes.
        ds->BeforeEdit = [](TDataSet*) { throw EDatabaseError(QStringLiteral("no")); };
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Edit());
        QCOMPARE(ds->State(), dsBrowse);

        // Moving off an edited record posts it; off an untouched new one cancels it.
        ds->BeforeEdit = nullptr;
        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("A"));
        ds->Next();
        QCOMPARE(ds->State(), dsBrowse);
        // Next has moved to "b", so the new row is opened before it. OnNewRecord fills in "new",
        // but a default doesn't make the record modified, so the following Next cancels it and no
        // "new" shows up in the names.
        ds->Insert();
        ds->Next();
        QCOMPARE(names(*ds), list("A|b|c"));
    }

    void fieldRules() {
        auto ds = makeSet();
        ds->First();
        TField* k = ds->FieldByName(QStringLiteral("k"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, k->SetValue(5));  // browse state
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName(QStringLiteral("nope")));
        ds->Edit();
        // The whole text must be a number: "12x" is refused and not read as 12.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, k->SetAsString(QStringLiteral("12x")));
        QCOMPARE(k->AsInteger(), 1);  // a refused value changes nothing
        k->SetReadOnly(true);
        QVERIFY(!k->CanModify());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, k->SetValue(5));
        k->SetReadOnly(false);
        k->SetText(QString());  // empty text is null
        QVERIFY(k->IsNull());
        k->SetRequired(true);
        // The required field is null, so Post raises and the set stays in the edit state, where
        // the value can still be mended or cancelled.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Post());
        QCOMPARE(ds->State(), dsEdit);
        ds->Cancel();

        // The error handler of a post: retry after mending, or abort silently.
        int calls = 0;
        // Called when a post fails, here because the required k is null. The first call supplies 7
        // and asks for a retry, which then succeeds, so calls stays at 1. The second failure
        // chooses daAbort: Post raises EAbort in place of the database error, and the record
        // remains in edit.
        ds->OnPostError = [&](TDataSet* d, const EDatabaseError&, TDataAction& action) {
            if (++calls == 1) {
                d->FieldByName(QStringLiteral("k"))->SetValue(7);
                action = daRetry;
            } else {
                action = daAbort;
            }
        };
        ds->Edit();
        k->Clear();
        ds->Post();
        QCOMPARE(calls, 1);
        QCOMPARE(k->AsInteger(), 7);
        ds->Edit();
        k->Clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, ds->Post());
        QCOMPARE(ds->State(), dsEdit);
        ds->Cancel();

        // This locks the whole set, so Edit itself is refused, whereas a read-only field refuses
        // just its own value.
        ds->SetReadOnly(true);
        QVERIFY(!ds->CanModify());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Edit());
    }

    void calculatedAndLookupFields() {
        auto master = makeSet();
        auto ds = std::make_unique<TClientDataSet>();
        // Only the stored columns need definitions. The calculated and lookup fields below have
        // none, since their values come from the event and from the other set.
        ds->FieldDefs().Add({QStringLiteral("id"), ftInteger});
        ds->FieldDefs().Add({QStringLiteral("k"), ftInteger});
        ds->AddField(QStringLiteral("id"), ftInteger);
        ds->AddField(QStringLiteral("k"), ftInteger);
        TField* twice = ds->AddField(QStringLiteral("twice"), ftInteger, 0, fkCalculated);
        TField* name = ds->AddField(QStringLiteral("name"), ftString, 10, fkLookup);
        name->SetLookupDataSet(master.get());
        // KeyFields names the field in this set and LookupKeyFields its partner in master; the row
        // where they match supplies LookupResultField. With k = 2 that is master's second row, so
        // name reads "b".
        name->SetKeyFields(QStringLiteral("k"));
        name->SetLookupKeyFields(QStringLiteral("k"));
        name->SetLookupResultField(QStringLiteral("name"));
        ds->OnCalcFields = [](TDataSet* d) {
            d->FieldByName(QStringLiteral("twice"))
                ->SetValue(d->FieldByName(QStringLiteral("id"))->AsInteger() * 2);
        };
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName(QStringLiteral("id"))->SetValue(21);
        ds->FieldByName(QStringLiteral("k"))->SetValue(2);
        // Both values are already up to date before Post, while the row is still being inserted:
        // 21 * 2 = 42.
        QCOMPARE(twice->AsInteger(), 42);
        QCOMPARE(name->AsString(), QStringLiteral("b"));
        QVERIFY(!name->CanModify());
        ds->Post();
        ds->Close();
        QCOMPARE(ds->FieldCount(), 4);  // persistent fields stay

        // A field added to an open data set keeps the made-up ones beside it.
        TField* k = master->FieldByName(QStringLiteral("k"));
        master->AddField(QStringLiteral("extra"), ftInteger, 0, fkCalculated);
        QCOMPARE(master->FieldCount(), 3);
        QCOMPARE(master->FieldByName(QStringLiteral("k")), k);
        master->Close();
        QCOMPARE(master->FieldCount(), 3);
    }

    void dataSourceAndLinks() {
        auto ds = makeSet();
        TDataSource source;
        QList<TDataSetState> states;
        QStringList changes;
        // The handlers are set before the data set is attached, so attaching is heard too and
        // gives the first dsBrowse in the states list.
        source.OnStateChange = [&](QObject*) { states << source.State(); };
        source.OnDataChange = [&](QObject*, TField* f) {
            // A null field means that the change isn't tied to a single field; it is recorded as
            // "-".
            changes << (f ? f->FieldName() : QStringLiteral("-"));
        };
        source.SetDataSet(ds.get());
        Link link;
        int shown = 0, editing = 0, active = 0, wrote = 0;
        link.OnDataChange = [&] { ++shown; };
        link.OnEditingChange = [&] { ++editing; };
        link.OnActiveChange = [&] { ++active; };
        // Stands in for a control that writes its text into the field when the data set asks for
        // it during a post.
        link.OnUpdateData = [&] {
            ++wrote;
            link.Field()->SetValue(QStringLiteral("typed"));
        };
        // The field name may be set before there is a source; it is looked up once an active data
        // set is attached, and until then Field is null.
        link.SetFieldName(QStringLiteral("name"));
        QVERIFY(!link.Active());
        QVERIFY(!link.Field());
        link.SetDataSource(&source);
        QVERIFY(link.Active());
        QCOMPARE(link.Field(), ds->FieldByName(QStringLiteral("name")));
        QCOMPARE(active, 1);
        QVERIFY(!link.Editing());

        // Typing in a browsing data set: the link starts editing through AutoEdit.
        QVERIFY(link.Edit());
        QCOMPARE(ds->State(), dsEdit);
        QVERIFY(link.Editing());
        QVERIFY(link.CanModify());
        // Tells the link that the control holds text not yet in the field. The Post below must
        // then collect it, once, before storing the record.
        link.SetModified();
        ds->FieldByName(QStringLiteral("k"))->SetValue(5);
        ds->Post();  // asks the link for its pending text first
        QCOMPARE(wrote, 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("typed"));
        QVERIFY(!link.Editing());
        QCOMPARE(states, (QList<TDataSetState>{dsBrowse, dsEdit, dsBrowse}));  // from attaching
        QVERIFY(changes.contains(QStringLiteral("k")));

        // Without AutoEdit, Edit on the link returns false and leaves the data set browsing, so a
        // control must not accept typing then.
        source.SetAutoEdit(false);
        QVERIFY(!link.Edit());
        QCOMPARE(ds->State(), dsBrowse);

        // Disabled controls hear nothing until enabled again.
        const int before = shown;
        ds->DisableControls();
        ds->Next();
        ds->Next();
        QCOMPARE(shown, before);
        // Enabling again must notify the links of the moves they missed, or a control would go on
        // showing the old record.
        ds->EnableControls();
        QVERIFY(shown > before);

        // The data set going away leaves the source and its links inactive, not dangling.
        ds.reset();
        QCOMPARE(source.State(), dsInactive);
        QVERIFY(!source.DataSet());
        QVERIFY(!link.Active());
        QCOMPARE(active, 2);
        Q_UNUSED(editing);
    }

    void loading() {
        auto ds = makeSet();
        // makeSet returns an open set, so it is closed first to let the opening be observed.
        ds->Close();
        ds->BeginLoad();
        // During loading the request is only remembered; EndLoad carries it out, which is why
        // Active is false in between.
        ds->SetActive(true);
        QVERIFY(!ds->Active());
        ds->EndLoad();
        QVERIFY(ds->Active());
    }

    void changeLog() {
        auto ds = makeSet();
        QCOMPARE(ds->ChangeCount(), 3);                                  // the appended rows
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->ApplyUpdates(-1));  // no server
        // Takes the present rows as the new baseline and empties the log. ApplyUpdates then has
        // nothing to send and returns 0, although with changes waiting it raised for want of a
        // server.
        ds->MergeChangeLog();
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(ds->ApplyUpdates(-1), 0);

        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("A"));
        ds->Post();
        QCOMPARE(ds->UpdateStatus(), usModified);
        // After a post OldValue still gives the baseline value "a", not the value just stored.
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->OldValue().toString(),
                 QStringLiteral("a"));
        ds->Next();
        ds->Delete();  // "b"
        ds->Append();
        ds->FieldByName(QStringLiteral("k"))->SetValue(4);
        ds->Post();
        QCOMPARE(ds->UpdateStatus(), usInserted);
        // One change for each row touched: "a" modified, "b" deleted and the row with k = 4
        // inserted. That last row was given no name, so the list ends in an empty one.
        QCOMPARE(ds->ChangeCount(), 3);
        QCOMPARE(names(*ds), list("A|c|"));

        // Editing back to the fetched value leaves nothing to send.
        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("a"));
        ds->Post();
        // The modification is gone from the log, leaving the deletion and the insertion.
        QCOMPARE(ds->ChangeCount(), 2);

        // Undoes everything still in the log: the inserted row disappears and "b" returns between
        // its old neighbours, not at the end.
        ds->CancelUpdates();
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(names(*ds), list("a|b|c"));  // the deleted row back in place

        ds->Last();
        ds->Edit();
        ds->FieldByName(QStringLiteral("name"))->SetValue(QStringLiteral("C"));
        ds->Post();
        // Undoes the changes of the current record alone, even though they are already posted, and
        // takes its entry out of the log.
        ds->RevertRecord();
        QCOMPARE(ds->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("c"));
        QCOMPARE(ds->ChangeCount(), 0);
    }

    // Long texts and byte strings (held by reference, not packed into the row) keep their
    // values through post, edit, old value, edit back, cancel and a second row of the same set;
    // a caller changing its own copy afterwards changes nothing held.
    void longValuesInTheChangeLog() {
        TClientDataSet ds;
        ds.FieldDefs().Add({QStringLiteral("k"), ftInteger});
        ds.FieldDefs().Add({QStringLiteral("b"), ftBlob});
        ds.FieldDefs().Add({QStringLiteral("m"), ftMemo});
        ds.CreateDataSet();
        TField* b = ds.FieldByName(QStringLiteral("b"));
        TField* m = ds.FieldByName(QStringLiteral("m"));
        QByteArray bytes(5000, 'x');
        const QByteArray first = bytes;
        const QString text(3000, u'臺');
        for (int k = 1; k <= 2; ++k) {
            ds.Append();
            ds.FieldByName(QStringLiteral("k"))->SetValue(k);
            b->SetValue(k == 1 ? bytes : QByteArray(1023, 'y'));  // the second one packed
            m->SetValue(k == 1 ? text : QString(600, u'z'));
            ds.Post();
        }
        bytes[0] = 'Z';  // the caller's own copy
        ds.MergeChangeLog();
        ds.First();
        QCOMPARE(b->Value().toByteArray(), first);
        QCOMPARE(m->Value().toString(), text);
        ds.Next();
        QCOMPARE(b->Value().toByteArray(), QByteArray(1023, 'y'));
        QCOMPARE(m->Value().toString(), QString(600, u'z'));

        ds.First();
        ds.Edit();
        b->SetValue(QByteArray(6000, 'w'));
        ds.Post();
        QCOMPARE(ds.UpdateStatus(), usModified);
        QCOMPARE(b->OldValue().toByteArray(), first);
        QCOMPARE(m->OldValue().toString(), text);
        ds.Edit();
        b->SetValue(QByteArray(5000, 'x'));  // equal, though another buffer
        ds.Post();
        QCOMPARE(ds.ChangeCount(), 0);

        ds.Edit();
        m->SetValue(QString(3000, u'灣'));
        ds.Post();
        QCOMPARE(ds.ChangeCount(), 1);
        ds.CancelUpdates();
        ds.First();
        QCOMPARE(m->Value().toString(), text);
        QCOMPARE(b->Value().toByteArray(), first);
    }
};

// Runs under a QCoreApplication, since data sets, sources and links are tested here without any
// widget.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_DataSet.moc"
