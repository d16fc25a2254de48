// The data-aware controls as a user drives them: the field shown and written on exit, typing
// that starts the edit (refused on a record that cannot be edited), Big5 byte limits and
// refused characters, auto-skip right after the last position, padding, pending input written
// by the navigator's before-step; the date edits' check without leading blanks and their mask
// handed to the field; the core handlers (must-key-in, null for an empty text, carried values,
// query styles); and the control grid's panels and keys.
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/QelUtils.h"
#include "framework/data/controls/QelHDBCtrls.h"
#include "support/MemorySource.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

struct Window {
    QWidget w;
    MemorySource src{{u"NAME"_qs, u"CODE"_qs, u"DT"_qs}, 3};
    THDBEdit* name;
    THDBEdit* code;
    THCoreDBDateEdit* date;
    THDBEdit* last;
    Window() {
        auto* l = new QVBoxLayout(&w);
        name = new THDBEdit(&w);
        code = new THDBEdit(&w);
        date = new THCoreDBDateEdit(&w);
        last = new THDBEdit(&w);
        for (THDBCustomEdit* e : {(THDBCustomEdit*)name, (THDBCustomEdit*)code,
                                  (THDBCustomEdit*)date, (THDBCustomEdit*)last})
            l->addWidget(e);
        src.rows[0][u"DT"_qs] = u"0900101"_qs;
        name->setDataField(u"NAME"_qs);
        code->setDataField(u"CODE"_qs);
        date->setDataField(u"DT"_qs);
        for (THDBCustomEdit* e :
             {(THDBCustomEdit*)name, (THDBCustomEdit*)code, (THDBCustomEdit*)date})
            e->setDataSource(&src);
        w.show();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowExposed(&w)) qWarning("window not exposed");
    }
    void focus(QWidget* e) {
        e->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), e);
    }
};

}  // namespace

class TestDBCtrls : public QObject {
    Q_OBJECT
private slots:
    void init() {
        MessageService::setScripted(true);
        MessageService::takeShown();
        TCustomMaskEdit::setRefusalSink(
            [this](TCustomMaskEdit*, const QString& m) { refusals << m; });
        refusals.clear();
    }
    void showsAndWritesTheField();
    void typingRefusedWhenNotEditable();
    void byteLimitAndRefusedCharacters();
    void autoSkipRightAfterTheLastPosition();
    void padOnExit();
    void pendingInputWritten();
    void dateEditChecksWithoutLeadingBlanks();
    void dateEditMaskGoesToTheField();
    void dateEditSwallowsArrows();
    void mustKeyinBlocksAndEmptyBecomesNull();
    void remainCarriesValue();
    void queryStyles();
    void gridPanelsAndMoves();
    void gridKeys();
    void baseFormClearsImeNames();

private:
    QStringList refusals;
};

void TestDBCtrls::showsAndWritesTheField() {
    Window win;
    QCOMPARE(win.name->Text(), u"NAME1"_qs);
    QCOMPARE(win.date->Text(), u"0900101"_qs);
    win.focus(win.name);
    win.name->selectAll();
    typeText(win.name, u"王"_qs);
    QCOMPARE(win.src.state, TNavDataState::Edit);
    QCOMPARE(win.src.log, QStringList({u"Edit"_qs}));
    // Still only in the control until it is left.
    QCOMPARE(win.src.buffer.value(u"NAME"_qs).toString(), u"NAME1"_qs);
    QTest::keyClick(win.name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), win.code);
    QCOMPARE(win.src.buffer.value(u"NAME"_qs).toString(), u"王"_qs);
    // A move shows the next record; typed text of an edited record is not overwritten by
    // changes of other fields.
    win.src.Post();
    win.src.MoveBy(1);
    QCOMPARE(win.name->Text(), u"NAME2"_qs);
}

void TestDBCtrls::typingRefusedWhenNotEditable() {
    Window win;
    win.src.canEdit = false;
    const int beeps = MessageService::beepCount();
    win.focus(win.name);
    typeText(win.name, u"x"_qs);
    QCOMPARE(win.name->Text(), u"NAME1"_qs);
    QCOMPARE(MessageService::beepCount(), beeps + 1);
    win.src.canEdit = true;
    win.src.field(u"CODE"_qs)->readOnly = true;
    win.focus(win.code);
    typeText(win.code, u"y"_qs);
    QCOMPARE(win.code->Text(), u"CODE1"_qs);
    QCOMPARE(win.src.state, TNavDataState::Browse);
}

void TestDBCtrls::byteLimitAndRefusedCharacters() {
    Window win;
    // The window's limit, whatever the column's: four Big5 bytes.
    win.name->setMaxLength(4);
    win.focus(win.name);
    win.name->clear();
    typeText(win.name, u"中文a"_qs);
    QCOMPARE(win.name->Text(), u"中文"_qs);
    // A character code page 950 cannot hold: refused and named, never a '?'.
    win.name->clear();
    typeText(win.name, u"a"_qs);
    typeText(win.name, u"堃"_qs);  // not in code page 950
    QCOMPARE(win.name->Text(), u"a"_qs);
    QCOMPARE(refusals.size(), 1);
    QVERIFY(!win.name->Text().contains(QLatin1Char('?')));
    // Upper case.
    win.code->setCharCase(ecUpperCase);
    win.focus(win.code);
    win.code->clear();
    typeText(win.code, u"ab1"_qs);
    QCOMPARE(win.code->Text(), u"AB1"_qs);
    QTest::keyClick(win.code, Qt::Key_Down);
    QCOMPARE(win.src.buffer.value(u"CODE"_qs).toString(), u"AB1"_qs);
}

void TestDBCtrls::autoSkipRightAfterTheLastPosition() {
    Window win;
    win.code->setAutoSkip(true);
    win.code->setMaxLength(5);
    win.focus(win.code);
    win.code->clear();
    typeText(win.code, u"1234"_qs);
    QCOMPARE(QApplication::focusWidget(), win.code);
    typeText(win.code, u"5"_qs);
    QCOMPARE(QApplication::focusWidget(), win.date);
    QCOMPARE(win.src.buffer.value(u"CODE"_qs).toString(), u"12345"_qs);
}

void TestDBCtrls::padOnExit() {
    Window win;
    win.code->setAddChar(QLatin1Char('0'));
    win.code->setMaxLength(5);
    win.focus(win.code);
    win.code->clear();
    typeText(win.code, u"123"_qs);
    QTest::keyClick(win.code, Qt::Key_Return);
    QCOMPARE(win.src.buffer.value(u"CODE"_qs).toString(), u"00123"_qs);
}

void TestDBCtrls::pendingInputWritten() {
    Window win;
    win.focus(win.name);
    win.name->selectAll();
    typeText(win.name, u"李"_qs);
    win.name->WritePendingInput();
    QCOMPARE(win.src.buffer.value(u"NAME"_qs).toString(), u"李"_qs);
    win.name->clear();
    win.name->WritePendingInput();
    QVERIFY(win.src.buffer.value(u"NAME"_qs).isNull());
    // Browsing: nothing is written.
    win.src.Post();
    win.name->setText(u"x"_qs);
    win.name->WritePendingInput();
    QCOMPARE(win.src.log.count(u"Edit"_qs), 1);
}

void TestDBCtrls::dateEditChecksWithoutLeadingBlanks() {
    Window win;
    win.date->setText(u"0880229"_qs);
    QVERIFY(!win.date->DateIsValid());
    win.date->setText(u"0890229"_qs);
    QVERIFY(win.date->DateIsValid());
    // A blank typed first: trimmed, the six digits read by position (900/10/1).
    THDBDateEdit plain;
    plain.setDateCheck(true);
    plain.setMaskMode(dmmYMD);
    typeText(&plain, u" 900101"_qs);
    QVERIFY(plain.DateIsValid());
    // Leaving with a wrong date: the message, the focus back, the text kept.
    win.focus(win.date);
    win.date->selectAll();
    typeText(win.date, u"0901301"_qs);
    QTest::keyClick(win.date, Qt::Key_Return);
    QList<ShownMessage> shown;
    QTRY_VERIFY((shown += MessageService::takeShown(), !shown.isEmpty()));
    QCOMPARE(shown.value(0).text, u"日期輸入錯誤！"_qs);
    QCOMPARE(QApplication::focusWidget(), win.date);
    QCOMPARE(win.date->Text(), u"0901301"_qs);
}

void TestDBCtrls::dateEditMaskGoesToTheField() {
    Window win;
    MemoryField* f = win.src.field(u"DT"_qs);
    QCOMPARE(f->mask, u"!999/99/99;0;_"_qs);
    win.date->setMaskMode(dmmChineYM);
    QCOMPARE(f->mask, u"!999年99月;0;_"_qs);
    win.date->setEditMask(u"!999/99/99;0;_"_qs);
    QCOMPARE(win.date->EditMask(), u"!999年99月;0;_"_qs);
    f->mask.clear();
    win.date->Loaded();
    QCOMPARE(f->mask, u"!999年99月;0;_"_qs);
}

void TestDBCtrls::dateEditSwallowsArrows() {
    Window win;
    win.focus(win.date);
    QTest::keyClick(win.date, Qt::Key_Down);
    QTest::keyClick(win.date, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), win.date);
    QTest::keyClick(win.date, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), win.last);
}

void TestDBCtrls::mustKeyinBlocksAndEmptyBecomesNull() {
    Window win;
    win.code->StyleIO()->setControlType(ctMustKeyin);
    win.src.Edit();
    win.src.buffer[u"CODE"_qs] = QString();
    win.src.buffer[u"NAME"_qs] = QString();
    win.focus(win.last);
    try {
        win.code->OnValidate();
        QFAIL("no error");
    } catch (const EQelError& e) {
        QCOMPARE(e.message(), u"CODE名不可為空白！！"_qs);
    }
    QTRY_COMPARE(QApplication::focusWidget(), win.code);
    // Another control type: the empty text is stored as null.
    win.name->OnValidate();
    QVERIFY(win.src.buffer.value(u"NAME"_qs).isNull());
    // No field: nothing.
    win.last->StyleIO()->setControlType(ctMustKeyin);
    win.last->OnValidate();
}

void TestDBCtrls::remainCarriesValue() {
    Window win;
    win.name->StyleIO()->setRemain(true);
    win.name->OnRemain(1);  // after a save
    win.src.Insert();
    win.name->OnRemain(2);  // after a new record was started
    win.code->OnRemain(2);  // Remain off: left as the data set made it
    QCOMPARE(win.src.buffer.value(u"NAME"_qs).toString(), u"NAME1"_qs);
    QVERIFY(!win.src.buffer.contains(u"CODE"_qs));
    QCOMPARE(win.name->Text(), u"NAME1"_qs);
    win.name->OnRemain(3);
}

void TestDBCtrls::queryStyles() {
    Window win;
    TStyleSet set;
    set.InQuery()->setColor(vcl::clYellow);
    set.MustKeyin()->setColor(vcl::clAqua);
    for (TStyleLink* l : {win.name->StyleLink(), win.code->StyleLink(), win.date->StyleLink()})
        l->setStyleSet(&set);
    win.name->StyleLink()->setControlType(ctMustKeyin);
    win.code->SQLScript()->setProperty("Operation", dbctrls::soIgnore);
    win.src.field(u"DT"_qs)->dataField = false;  // the date edit does not look at the field
    for (auto* e : {win.name, win.code}) e->OnQueryStyle();
    win.date->OnQueryStyle();
    QCOMPARE(win.name->Color(), vcl::clYellow);
    QCOMPARE(win.code->Color(), vcl::clWindow);
    QCOMPARE(win.date->Color(), vcl::clYellow);
    QCOMPARE(win.name->StyleLink()->ControlType(), ctMustKeyin);
    win.name->OnRestyle();
    QCOMPARE(win.name->Color(), vcl::clAqua);
    QCOMPARE(win.date->Color(), vcl::clWindow);
    // A calculated field takes no query style in the plain edit.
    win.src.field(u"NAME"_qs)->dataField = false;
    win.name->OnQueryStyle();
    QCOMPARE(win.name->Color(), vcl::clAqua);
    // The condition comes from the installed builder.
    dbctrls::setConditionBuilder(
        [](QObject*, IDBField* f) -> QString { return u" AND "_qs + f->FieldName(); });
    QCOMPARE(win.code->OnGetCondition(), u" AND CODE"_qs);
    QCOMPARE(win.last->OnGetCondition(), QString());
    dbctrls::setConditionBuilder({});
}

void TestDBCtrls::gridPanelsAndMoves() {
    MemorySource src({u"A"_qs, u"B"_qs}, 10000);
    THDBCtrlGrid grid;
    grid.setRowCount(5);
    grid.setPanelHeight(30);
    grid.resize(300, 150);
    auto* a = new THDBEdit(grid.Panel());
    a->setGeometry(2, 2, 100, 24);
    a->setDataField(u"A"_qs);
    a->setDataSource(&src);
    grid.setDataSource(&src);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.PanelCount(), 6);
    QCOMPARE(grid.Panel()->y(), 0);
    src.MoveBy(7);
    QCOMPARE(grid.TopRecord(), 3);
    QCOMPARE(grid.Panel()->y(), 4 * 30);
    QCOMPARE(a->Text(), u"A8"_qs);
    src.MoveBy(-5);
    QCOMPARE(grid.TopRecord(), 2);
    QCOMPARE(grid.Panel()->y(), 0);
    src.MoveBy(100000);
    QCOMPARE(grid.TopRecord(), 9995);
    QCOMPARE(grid.Panel()->y(), 4 * 30);
    QCOMPARE(grid.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 5 + 1 + 1);
    // A click on a drawn panel moves there.
    QTest::mouseClick(grid.childAt(10, 35), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(src.cur, 9996);
}

void TestDBCtrls::gridKeys() {
    QWidget w;
    auto* l = new QVBoxLayout(&w);
    MemorySource src({u"A"_qs, u"B"_qs}, 20);
    auto* grid = new THDBCtrlGrid(&w);
    l->addWidget(grid);
    grid->setRowCount(3);
    auto* a = new THDBEdit(grid->Panel());
    auto* b = new THDBEdit(grid->Panel());
    a->setGeometry(2, 2, 100, 24);
    b->setGeometry(110, 2, 100, 24);
    a->setDataField(u"A"_qs);
    b->setDataField(u"B"_qs);
    a->setDataSource(&src);
    b->setDataSource(&src);
    grid->setDataSource(&src);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    a->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), a);
    // TabOnEnter: Enter and Down go on inside the panel, then into the next record.
    QTest::keyClick(a, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Down);
    QCOMPARE(src.cur, 1);
    QCOMPARE(QApplication::focusWidget(), a);
    QCOMPARE(a->Text(), u"A2"_qs);
    // Up is Shift+Tab, with Shift reading as held only while the grid handles it.
    QTest::keyClick(a, Qt::Key_Up);
    QCOMPARE(src.cur, 0);
    QCOMPARE(QApplication::focusWidget(), b);
    QCOMPARE(ReadModifierKeys() & ssShift, 0u);
    // Tag 4: Up and Down move the record, the focus stays.
    grid->setTag(4);
    QTest::keyClick(b, Qt::Key_Down);
    QTest::keyClick(b, Qt::Key_Down);
    QCOMPARE(src.cur, 2);
    QCOMPARE(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Up);
    QCOMPARE(src.cur, 1);
    // TabOnEnter off: Enter reaches the edit (which moves the focus by itself).
    grid->setTag(0);
    grid->setTabOnEnter(false);
    b->setTabOnEnter(false);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), b);
    QCOMPARE(src.cur, 1);
}

void TestDBCtrls::baseFormClearsImeNames() {
    TfmBase::setSharedMemoryName(QStringLiteral("Tavilo DBCtrls Mem %1").arg(::getpid()));
    TfmBase form(QStringList{u"/opt/x"_qs});
    auto* plain = new THDBEdit(form.panMain);
    plain->setImeName(u"注音"_qs);
    auto* chinese = new THDBEdit(form.panMain);
    chinese->setImeMode(imChinese);
    chinese->setImeName(u"注音"_qs);
    auto* date = new THCoreDBDateEdit(form.panMain);
    date->setImeName(u"注音"_qs);
    form.AdoptControls();
    QCOMPARE(plain->ImeName(), QString());
    QCOMPARE(chinese->ImeName(), u"注音"_qs);
    QCOMPARE(date->ImeName(), QString());
    QCOMPARE(plain->StyleLink()->StyleSet(), form.styleSet());
}

QTEST_MAIN(TestDBCtrls)
#include "test_DBCtrls.moc"
