// The data-aware controls on a client data set through its data source: the edit shows and
// writes the field and starts the edit by typing, a closed data set shows nothing, and the
// control grid draws the other records from the data set's rows without moving the record.
#include "framework/MessageBoxes.h"
#include "framework/data/controls/DataSourceBinding.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

struct Data {
    TClientDataSet cds;
    TDataSource source;
    TDataSourceBinding binding{&source};
    explicit Data(int rows) {
        cds.FieldDefs().Add({QStringLiteral("CODE"), ftString, 8});
        cds.FieldDefs().Add({QStringLiteral("QTY"), ftInteger});
        cds.CreateDataSet();
        for (int i = 1; i <= rows; ++i) {
            cds.Append();
            cds.FieldByName(QStringLiteral("CODE"))->SetText(QStringLiteral("C%1").arg(i));
            cds.FieldByName(QStringLiteral("QTY"))->SetValue(i * 10);
            cds.Post();
        }
        cds.First();
        source.SetDataSet(&cds);
    }
};

}  // namespace

class TestDataSourceBinding : public QObject {
    Q_OBJECT
private slots:
    void editShowsTypesAndWrites();
    void closedDataSetShowsNothing();
    void fieldFollowsNewFieldObjects();
    void gridReadsOtherRowsInPlace();
};

void TestDataSourceBinding::editShowsTypesAndWrites() {
    Data d(3);
    QWidget w;
    auto* code = new THDBEdit(&w);
    code->setMaxLength(8);
    code->setDataField(u"CODE"_qs);
    code->setDataSource(&d.binding);
    auto* qty = new THDBEdit(&w);
    qty->setDataField(u"QTY"_qs);
    qty->setDataSource(&d.binding);
    QCOMPARE(code->Text(), u"C1"_qs);
    QVERIFY(d.binding.FieldByName(u"QTY"_qs)->IsNumeric());
    QVERIFY(!d.binding.FieldByName(u"NONE"_qs));
    d.cds.Next();
    QCOMPARE(code->Text(), u"C2"_qs);
    QCOMPARE(qty->Text(), u"20"_qs);
    // Typing starts the edit; the pending text goes into the field when asked.
    code->selectAll();
    typeText(code, u"X9"_qs);
    QCOMPARE(d.cds.State(), dsEdit);
    code->WritePendingInput();
    d.cds.Post();
    QCOMPARE(d.cds.FieldByName(u"CODE"_qs)->Text(), u"X9"_qs);
    // A read-only data set refuses the key, and its error is shown.
    MessageService::setScripted(true);
    MessageService::takeShown();
    d.cds.SetReadOnly(true);
    typeText(code, u"Z"_qs);
    QCOMPARE(d.cds.State(), dsBrowse);
    QCOMPARE(MessageService::takeShown().size(), 1);
    QCOMPARE(code->Text(), u"X9"_qs);
}

void TestDataSourceBinding::closedDataSetShowsNothing() {
    Data d(2);
    THDBEdit code;
    code.setDataField(u"CODE"_qs);
    code.setDataSource(&d.binding);
    QCOMPARE(code.Text(), u"C1"_qs);
    d.cds.Close();
    QCOMPARE(code.Text(), QString());
    QCOMPARE(d.binding.State(), TNavDataState::Inactive);
    QCOMPARE(d.binding.CurrentRecord(), -1);
}

// A bound field reaches the data set's field of that name as it is now: after the field was
// let go, made again, or the source moved to another data set.
void TestDataSourceBinding::fieldFollowsNewFieldObjects() {
    Data d(2);
    IDBField* code = d.binding.FieldByName(u"CODE"_qs);
    QVERIFY(code);
    QCOMPARE(code->Text(), u"C1"_qs);
    d.cds.RemoveField(d.cds.FieldByName(u"CODE"_qs));
    QCOMPARE(code->Text(), QString());
    QVERIFY(!code->IsDataField());
    d.cds.AddField(u"CODE"_qs, ftString, 8);
    QCOMPARE(code->Text(), u"C1"_qs);
    d.cds.Next();
    QCOMPARE(code->Text(), u"C2"_qs);
    Data other(3);
    other.cds.Last();
    d.source.SetDataSet(&other.cds);
    QCOMPARE(code->Text(), u"C3"_qs);
    d.source.SetDataSet(&d.cds);
    QCOMPARE(code->Text(), u"C2"_qs);
}

void TestDataSourceBinding::gridReadsOtherRowsInPlace() {
    Data d(50);
    THDBCtrlGrid grid;
    grid.setRowCount(4);
    grid.setPanelHeight(30);
    grid.resize(300, 120);
    auto* code = new THDBEdit(grid.Panel());
    code->setGeometry(2, 2, 100, 24);
    code->setDataField(u"CODE"_qs);
    code->setDataSource(&d.binding);
    grid.setDataSource(&d.binding);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int scrolls = 0;
    d.cds.AfterScroll = [&](TDataSet*) { ++scrolls; };
    QCOMPARE(d.binding.TextAt(3, u"CODE"_qs), u"C4"_qs);
    QCOMPARE(d.binding.TextAt(49, u"QTY"_qs), u"500"_qs);
    QCOMPARE(d.binding.TextAt(50, u"CODE"_qs), QString());
    grid.repaint();
    QCOMPARE(scrolls, 0);
    QCOMPARE(d.cds.RecNo(), 1);
    // Moving through the data set moves the live panel.
    d.cds.MoveBy(5);
    QCOMPARE(code->Text(), u"C6"_qs);
    QCOMPARE(grid.TopRecord(), 2);
    QCOMPARE(grid.PanelCount(), 5);
    // A click on a drawn panel moves there.
    QTest::mouseClick(grid.childAt(10, 5), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(d.cds.RecNo(), 3);
}

QTEST_MAIN(TestDataSourceBinding)
#include "test_DataSourceBinding.moc"
