#include "app/core/ListEditor.h"

#include "app/core/ListMessages.h"

#include <QSignalSpy>
#include <QTest>

using namespace rpt;

namespace {

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Types the given values into the list's entry fields and adds them.
ListOutcome addEntry(ListEditor& ed, ListId l, const QList<QByteArray>& values) {
    for (int i = 0; i < values.size(); ++i) ed.setEntryValue(l, i, values[i]);
    return ed.add(l);
}

QList<QByteArray> column(const ApplicationRecord& r, ListId l, int field) {
    QList<QByteArray> out;
    for (const Entry& e : r.entries(l)) out << e.value(field);
    return out;
}

}  // namespace

class TestListEditor : public QObject {
    Q_OBJECT
private slots:
    void layoutOfAnEmptyList();
    void addWritesTrailingRow();
    void addTrimsAndRefuses();
    void modify();
    void modifyDuplicates_data();
    void modifyDuplicates();
    void modifyKeepsCarriedValues();
    void remove();
    void removeEntryWithoutFirstColumns();
    void navigation();
    void copy();
    void codeDigitTest();
    void entriesFromAFile();
    void applicantOffer();
    void activeListByPage();
};

void TestListEditor::layoutOfAnEmptyList() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::Certificates;
    QCOMPARE(ed.rowCount(l), 2);
    QCOMPARE(ed.selectedRow(l), 1);
    QCOMPARE(ed.cell(l, 0, 0), QByteArray("0"));
    QCOMPARE(QString::fromUtf8(ed.cell(l, 2, 0)), text(u"證書號碼"));
    QCOMPARE(ed.cell(l, 1, 1), QByteArray());
}

void TestListEditor::addWritesTrailingRow() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::TestReports;
    QVERIFY(!addEntry(ed, l, {"L1", "R1"}).hasMessage());
    QCOMPARE(ed.rowCount(l), 3);
    QCOMPARE(ed.selectedRow(l), 2);
    QCOMPARE(ed.cell(l, 0, 0), QByteArray("1"));
    QCOMPARE(ed.cell(l, 1, 1), QByteArray("L1"));
    QCOMPARE(ed.entryValues(l), Entry({"", ""}));

    // With the first entry selected, a new entry still goes to the end; the first stays.
    ed.first(l);
    QCOMPARE(ed.entryValues(l), Entry({"L1", "R1"}));
    QVERIFY(!addEntry(ed, l, {"L2", "R2"}).hasMessage());
    QCOMPARE(column(r, l, ReportLabNo), QList<QByteArray>({"L1", "L2"}));
    QCOMPARE(ed.selectedRow(l), 3);
    QCOMPARE(ed.cell(l, 0, 0), QByteArray("2"));
}

void TestListEditor::addTrimsAndRefuses() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::Factories;
    // Blanks and control characters go; the Big5 trail byte 0x5C of 許 stays whole.
    const QByteArray name = QByteArray("\xB3\x5C", 2);
    QVERIFY(!addEntry(ed, l, {"  ", " \t" + name + "\x01 ", "  addr "}).hasMessage());
    QCOMPARE(r.entries(l)[0], Entry({"", name, "addr", "", ""}));

    // A missing address: the message, nothing written, the typed name kept.
    ListOutcome o = addEntry(ed, l, {"1", "N", ""});
    QCOMPARE(o.message, text(u"請輸入廠址"));
    QCOMPARE(o.kind, MessageKind::Information);
    QCOMPARE(r.count(l), 1);
    QCOMPARE(ed.entryValue(l, FactoryName), QByteArray("N"));

    // Certificate kind 6: error, focus on the kind field, nothing written.
    o = addEntry(ed, ListId::Certificates, {"6", "C1", ""});
    QCOMPARE(o.message, text(u"請輸入正確證書種類!"));
    QCOMPARE(o.kind, MessageKind::Error);
    QCOMPARE(o.focusField, int(CertKind));
    QCOMPARE(r.count(ListId::Certificates), 0);
    // A date typed with its first year position left out is stored without it.
    QVERIFY(!addEntry(ed, ListId::Certificates, {"0", "C1", " 900101"}).hasMessage());
    QCOMPARE(r.entries(ListId::Certificates)[0][CertRegDate], QByteArray("900101"));
}

void TestListEditor::modify() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::SeriesModels;
    addEntry(ed, l, {"M1"});
    addEntry(ed, l, {"M2"});
    // The trailing blank row is selected after an add.
    ed.setEntryValue(l, 0, "M3");
    ListOutcome o = ed.modify(l);
    QCOMPARE(o.message, text(u"請選擇欲修改之資料列!"));
    QCOMPARE(o.kind, MessageKind::Error);
    QCOMPARE(column(r, l, 0), QList<QByteArray>({"M1", "M2"}));

    ed.cellClicked(l, 1);
    QCOMPARE(ed.entryValue(l, 0), QByteArray("M1"));
    ed.setEntryValue(l, 0, " M9 ");
    QVERIFY(!ed.modify(l).hasMessage());
    QCOMPARE(column(r, l, 0), QList<QByteArray>({"M9", "M2"}));
    QCOMPARE(ed.selectedRow(l), 1);
    QCOMPARE(ed.entryValue(l, 0), QByteArray(" M9 "));  // the entry fields stay as typed
}

void TestListEditor::modifyDuplicates_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<QList<QByteArray>>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Entry>("fieldsAfter");
    QTest::newRow("series unchanged") << int(ListId::SeriesModels) << QList<QByteArray>{"M1"}
                                      << text(u"此系列型號已存在,請重新輸入!") << Entry({""});
    QTest::newRow("report unchanged") << int(ListId::TestReports) << QList<QByteArray>{"L1", "R1"}
                                      << text(u"此試驗報告已存在,請重新輸入!") << Entry({"", ""});
}

// Modifying an entry without changing it is refused as a duplicate of itself.
void TestListEditor::modifyDuplicates() {
    QFETCH(int, list);
    QFETCH(QList<QByteArray>, entry);
    QFETCH(QString, message);
    QFETCH(Entry, fieldsAfter);
    const ListId l = static_cast<ListId>(list);
    ApplicationRecord r;
    ListEditor ed(r);
    addEntry(ed, l, entry);
    ed.first(l);
    const ListOutcome o = ed.modify(l);
    QCOMPARE(o.message, message);
    QCOMPARE(o.kind, MessageKind::Error);
    QCOMPARE(ed.entryValues(l), fieldsAfter);
    QCOMPARE(r.count(l), 1);
    QCOMPARE(r.entries(l).at(0).mid(0, entry.size()), Entry(entry));
}

void TestListEditor::modifyKeepsCarriedValues() {
    ApplicationRecord r;
    auto e = r.AppendEntry(ListId::Factories);
    e = {"1", "N", "A", "oo", "rr"};
    r.notifyListChanged(ListId::Factories);
    ListEditor ed(r);
    ed.first(ListId::Factories);
    ed.setEntryValue(ListId::Factories, FactoryAddress, "B");
    QVERIFY(!ed.modify(ListId::Factories).hasMessage());
    QCOMPARE(r.entries(ListId::Factories)[0], Entry({"1", "N", "B", "oo", "rr"}));
}

void TestListEditor::remove() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::Factories;

    // An empty list: no message, still empty, entry fields emptied.
    ed.setEntryValue(l, FactoryName, "typed");
    QVERIFY(!ed.remove(l).hasMessage());
    QCOMPARE(ed.rowCount(l), 2);
    QCOMPARE(ed.entryValue(l, FactoryName), QByteArray());

    addEntry(ed, l, {"", "F1", "A1"});  // no business number: still deletable
    addEntry(ed, l, {"2", "F2", "A2"});
    addEntry(ed, l, {"3", "F3", "A3"});
    ListOutcome o = ed.remove(l);  // trailing blank row selected
    QCOMPARE(o.message, text(u"請選擇欲刪除之資料列!"));
    QCOMPARE(o.kind, MessageKind::Error);
    QCOMPARE(r.count(l), 3);

    // The same row position stays selected and its new entry comes into the fields.
    ed.cellClicked(l, 1);
    QVERIFY(!ed.remove(l).hasMessage());
    QCOMPARE(column(r, l, FactoryName), QList<QByteArray>({"F2", "F3"}));
    QCOMPARE(ed.selectedRow(l), 1);
    QCOMPARE(ed.entryValue(l, FactoryName), QByteArray("F2"));
    QCOMPARE(ed.cell(l, 0, 0), QByteArray("2"));

    // Deleting the last entry selects the trailing blank row and empties the fields.
    ed.cellClicked(l, 2);
    QVERIFY(!ed.remove(l).hasMessage());
    QCOMPARE(ed.selectedRow(l), 2);
    QCOMPARE(ed.entryValues(l), Entry({"", "", "", "", ""}));

    QVERIFY(!ed.removeAll(l).hasMessage());
    QCOMPARE(ed.rowCount(l), 2);
    QCOMPARE(ed.selectedRow(l), 1);
    QCOMPARE(ed.cell(l, 0, 0), QByteArray("0"));
}

// An entry read from a file can have its first two columns empty; it is an entry all the same
// and Delete removes it instead of asking for a row.
void TestListEditor::removeEntryWithoutFirstColumns() {
    ApplicationRecord r;
    r.AppendEntry(ListId::SeriesModels);
    r.AppendEntry(ListId::Certificates)[CertRegDate] = "0900101";
    ListEditor ed(r);
    for (ListId l : {ListId::SeriesModels, ListId::Certificates}) {
        ed.first(l);
        QVERIFY(!ed.remove(l).hasMessage());
        QCOMPARE(r.count(l), 0);
    }
}

void TestListEditor::navigation() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::ClassificationCodes;
    // An empty list: row 1 is both the first and the last row.
    QCOMPARE(ed.prior(l).message, text(u"已至最首筆!"));
    QCOMPARE(ed.next(l).message, text(u"已至最末筆!"));
    QCOMPARE(ed.next(l).kind, MessageKind::Information);

    addEntry(ed, l, {"11111111111A"});
    addEntry(ed, l, {"22222222222"});
    QCOMPARE(ed.next(l).message, text(u"已至最末筆!"));
    QVERIFY(!ed.prior(l).hasMessage());
    QCOMPARE(ed.entryValue(l, 0), QByteArray("22222222222"));
    QVERIFY(!ed.prior(l).hasMessage());
    QCOMPARE(ed.selectedRow(l), 1);
    QCOMPARE(ed.prior(l).message, text(u"已至最首筆!"));
    QCOMPARE(ed.selectedRow(l), 1);
    QVERIFY(!ed.next(l).hasMessage());
    QVERIFY(!ed.next(l).hasMessage());  // onto the trailing blank row: fields empty
    QCOMPARE(ed.selectedRow(l), 3);
    QCOMPARE(ed.entryValue(l, 0), QByteArray());
    ed.first(l);
    QCOMPARE(ed.entryValue(l, 0), QByteArray("11111111111A"));
    ed.last(l);
    QCOMPARE(ed.selectedRow(l), 3);
    QCOMPARE(ed.entryValue(l, 0), QByteArray());
}

void TestListEditor::copy() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::TestReports;
    const ListOutcome o = ed.copy(l);
    QCOMPARE(o.message, text(u"沒有資料，無法複製!!"));
    QCOMPARE(o.kind, MessageKind::Information);

    addEntry(ed, l, {"L1", "R1"});
    addEntry(ed, l, {"L2", "R2"});
    QVERIFY(!ed.copy(l).hasMessage());  // blank row selected: the entry added last
    QCOMPARE(ed.entryValues(l), Entry({"L2", "R2"}));
    ed.cellClicked(l, 2);
    ed.copy(l);
    QCOMPARE(ed.entryValues(l), Entry({"L1", "R1"}));
    // The first entry has only the header above it: the entry itself is copied, never the
    // column titles.
    ed.cellClicked(l, 1);
    ed.clearEntryFields(l);
    ed.copy(l);
    QCOMPARE(ed.entryValues(l), Entry({"L1", "R1"}));
}

void TestListEditor::codeDigitTest() {
    ApplicationRecord r;
    ListEditor ed(r);
    const ListId l = ListId::ClassificationCodes;
    QCOMPARE(addEntry(ed, l, {""}).message, text(u"商品分類號列必須輸入"));
    // The fifth position left out, digits after it.
    ListOutcome o = addEntry(ed, l, {"1234 678901"});
    QCOMPARE(o.message, text(u"商品分類號列輸入錯誤!"));
    QCOMPARE(o.kind, MessageKind::Error);
    QVERIFY(o.showCodesTab);
    QCOMPARE(r.count(l), 0);
    QCOMPARE(ed.entryValue(l, 0), QByteArray("1234 678901"));
    QVERIFY(!addEntry(ed, l, {"12345678"}).hasMessage());
    QCOMPARE(r.entries(l)[0][0], QByteArray("12345678"));

    // Modify runs the test too and leaves the entry as it was.
    ed.first(l);
    ed.setEntryValue(l, 0, "12A4567890");
    QCOMPARE(ed.modify(l).message, text(u"商品分類號列輸入錯誤!"));
    QCOMPARE(r.entries(l)[0][0], QByteArray("12345678"));
}

void TestListEditor::entriesFromAFile() {
    ApplicationRecord r;
    ListEditor ed(r);
    QSignalSpy selection(&ed, &ListEditor::selectionChanged);
    for (const char* m : {"A", "B", "C"}) {
        r.AppendEntry(ListId::SeriesModels)[0] = m;
        r.notifyListChanged(ListId::SeriesModels);
    }
    QCOMPARE(ed.selectedRow(ListId::SeriesModels), 4);
    QVERIFY(!selection.isEmpty());
    ed.first(ListId::SeriesModels);
    r.ClearRecord();
    QCOMPARE(ed.selectedRow(ListId::SeriesModels), 1);
    QCOMPARE(ed.rowCount(ListId::SeriesModels), 2);
}

void TestListEditor::applicantOffer() {
    ApplicationRecord r;
    ListEditor ed(r);
    QVERIFY(!ed.applicantOfferNeeded());  // no business number
    r.setValue(Field::Regno, " 12345678 ");
    r.setValue(Field::Company, " Co ");
    r.setValue(Field::Address, "Addr");
    ed.setEntryValue(ListId::Factories, FactoryName, "typed");
    QVERIFY(ed.applicantOfferNeeded());
    ed.appendApplicantAsFactory();
    QCOMPARE(r.entries(ListId::Factories)[0], Entry({"12345678", "Co", "Addr", "", ""}));
    QCOMPARE(ed.selectedRow(ListId::Factories), 2);
    QCOMPARE(ed.entryValue(ListId::Factories, FactoryName), QByteArray("typed"));
    QVERIFY(!ed.applicantOfferNeeded());  // the number is in column 1 now
}

void TestListEditor::activeListByPage() {
    QCOMPARE(activeList(Page::Factories, ProductTab::Codes), ListId::Factories);
    QCOMPARE(activeList(Page::Product, ProductTab::Certificates), ListId::Certificates);
    QCOMPARE(activeList(Page::Product, ProductTab::Codes), ListId::ClassificationCodes);
    QVERIFY(!activeList(Page::Applicant, ProductTab::SeriesModels));
    QCOMPARE(noActiveListMessage(), text(u"無法擷取焦點元件!"));
}

QTEST_GUILESS_MAIN(TestListEditor)
#include "test_ListEditor.moc"
