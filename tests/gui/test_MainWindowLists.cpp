// The list editing and the checks as the main window presents them: each message of the list
// buttons, of the entry checks and of the completeness check, reached with the mouse and the
// keyboard, with the page, tab, focus and entry fields afterwards.
#include "tests/gui/support/MainWindowFixture.h"

#include "app/gui/EntryPages.h"
#include "app/gui/ListGrid.h"
#include "reports/PrintController.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace rpt;
using namespace fixture;

namespace {

using Step = std::function<void(TfmBase1&)>;

// A page and tab to show, text typed into entry fields, then a button clicked.
Step on(Page page, ProductTab tab, QList<QPair<const char*, QString>> typed, const char* button) {
    // Captures by copy, since the step runs after on() has returned. The text pointers for field
    // and button names are copied as pointers, so they must be string literals or otherwise live
    // as long as the step.
    return [=](TfmBase1& w) {
        w.pages()->showPage(page);
        w.pages()->showTab(tab);
        // Drops whatever messages are pending at this point, so what the test reads later stems
        // from the typing and the click. In a chain built with then(), the second on() step also
        // discards what the first one raised.
        shown();
        // Types in list order. The text is added to what the field already holds unless the field
        // has a mask, so a step that follows another must reckon with leftovers.
        for (const auto& [name, text] : typed) typeInto(w, name, text);
        click(w, button);
    };
}

Step addSeries(const QString& model) {
    // Opens the series tab, types the model and presses the add button. An add that succeeds
    // leaves the tab ready for another, which lets two of these be chained to provoke the
    // duplicate check.
    return on(Page::Product, ProductTab::SeriesModels, {{"Edit16", model}}, "SpeedButton30");
}

Step addReport(const QString& lab, const QString& no) {
    return on(Page::Product, ProductTab::TestReports, {{"Edit17", lab}, {"Edit18", no}},
              "SpeedButton33");
}

Step then(Step a, Step b) {
    // Both steps act on the same window, so entries stored by the first are there for the second.
    return [=](TfmBase1& w) {
        a(w);
        b(w);
    };
}

}  // namespace

// Makes Step known to Qt's meta-type system, through which addColumn<Step> and QFETCH pass it. The
// macro has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestMainWindowLists : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs the test once for each row.
    // Renaming one without the other cuts the link.
    void messages_data();
    void messages();
    void gaps_data();
    void gaps();
    void editEachList();
    void impossibleDate_data();
    void impossibleDate();
    void noListPage();
};

void TestMainWindowLists::messages_data() {
    QTest::addColumn<Step>("steps");
    QTest::addColumn<QString>("message");
    // Sets two expectations at once: true means an error box with a beep, false an information box
    // without one. Among the entry checks, missing input gives information, while malformed or
    // duplicate input gives an error.
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("focus");  // empty: not checked

    const auto F = Page::Factories;
    const auto P = Page::Product;
    // The factories page is not chosen by a tab, but on() wants one; this value is a filler for
    // those rows.
    const auto none = ProductTab::Codes;
    QTest::newRow("modify blank row")
        << on(F, none, {}, "SpeedButton12") << QStringLiteral("請選擇欲修改之資料列!") << true
        << QString();
    // One factory is stored first, so the list is not empty and the refusal comes from the current
    // row: after an add, that is the blank row below the entries.
    QTest::newRow("delete blank row")
        << then(on(F, none, {{"Edit9", QStringLiteral("N")}, {"Edit10", QStringLiteral("A")}},
                   "SpeedButton11"),
                on(F, none, {}, "SpeedButton13"))
        << QStringLiteral("請選擇欲刪除之資料列!") << true << QString();
    // In an empty list the blank row is the first and the last row at once. Prior therefore
    // reports the start here, and next reports the end in the row below, without any entry being
    // added.
    QTest::newRow("prior at first")
        << on(F, none, {}, "SpeedButton8") << QStringLiteral("已至最首筆!") << false << QString();
    QTest::newRow("next at last") << on(P, ProductTab::Certificates, {}, "SpeedButton27")
                                  << QStringLiteral("已至最末筆!") << false << QString();
    QTest::newRow("copy nothing") << on(P, ProductTab::TestReports, {}, "SpeedButton47")
                                  << QStringLiteral("沒有資料，無法複製!!") << false << QString();
    QTest::newRow("factory name") << on(F, none, {{"Edit10", QStringLiteral("A")}}, "SpeedButton11")
                                  << QStringLiteral("請輸入生產廠場名稱") << false << QString();
    QTest::newRow("factory address")
        << on(F, none, {{"Edit9", QStringLiteral("N")}}, "SpeedButton11")
        << QStringLiteral("請輸入廠址") << false << QString();
    // Two blanks count as no input: the request for a model appears, not a stored entry.
    QTest::newRow("series empty") << addSeries(QStringLiteral("  "))
                                  << QStringLiteral("請輸入系列型式") << false << QString();
    QTest::newRow("series twice") << then(addSeries(QStringLiteral("M1")),
                                          addSeries(QStringLiteral("M1")))
                                  << QStringLiteral("此系列型號已存在,請重新輸入!") << true
                                  << QString();
    QTest::newRow("lab number") << addReport(QString(), QStringLiteral("R"))
                                << QStringLiteral("請輸入認可試驗室編號") << false << QString();
    QTest::newRow("report number") << addReport(QStringLiteral("L"), QString())
                                   << QStringLiteral("請輸入試驗報告編號") << false << QString();
    // The second report differs from the first in letter case alone, and still counts as the same
    // one.
    QTest::newRow("report twice") << then(addReport(QStringLiteral("L"), QStringLiteral("R")),
                                          addReport(QStringLiteral("l"), QStringLiteral("r")))
                                  << QStringLiteral("此試驗報告已存在,請重新輸入!") << true
                                  << QString();
    const auto C = ProductTab::Certificates;
    QTest::newRow("cert kind empty") << on(P, C, {{"Edit20", QStringLiteral("N")}}, "SpeedButton36")
                                     << QStringLiteral("請輸入證書類別") << false << QString();
    // A kind has been typed but lies outside the accepted ones, so the row expects an error and
    // the focus back in the kind field, unlike the empty kind above, which is merely asked for.
    QTest::newRow("cert kind 6") << on(P, C,
                                       {{"Edit19", QStringLiteral("6")},
                                        {"Edit20", QStringLiteral("N")}},
                                       "SpeedButton36")
                                 << QStringLiteral("請輸入正確證書種類!") << true
                                 << QStringLiteral("Edit19");
    QTest::newRow("cert number") << on(P, C, {{"Edit19", QStringLiteral("1")}}, "SpeedButton36")
                                 << QStringLiteral("請輸入證書號碼") << false << QString();
    // The day's last position left out: a blank after the digits.
    QTest::newRow("cert date") << on(P, C,
                                     {{"Edit19", QStringLiteral("1")},
                                      {"Edit20", QStringLiteral("N")},
                                      {"Edit21", QStringLiteral("090010")}},
                                     "SpeedButton36")
                               << QStringLiteral("證書登錄日期輸入格式錯誤!請參考輔助說明") << true
                               << QString();
    QTest::newRow("code empty") << on(P, ProductTab::Codes, {}, "SpeedButton39")
                                << QStringLiteral("商品分類號列必須輸入") << false << QString();
    // The fifth position left out, digits after it.
    QTest::newRow("code digits") << on(P, ProductTab::Codes,
                                       {{"HMaskEdit4", QStringLiteral("1234 567890")}},
                                       "SpeedButton39")
                                 << QStringLiteral("商品分類號列輸入錯誤!") << true
                                 << QStringLiteral("HMaskEdit4");
}

void TestMainWindowLists::messages() {
    QFETCH(Step, steps);
    QFETCH(QString, message);
    QFETCH(bool, error);
    QFETCH(QString, focus);
    // Every row gets a fresh window, so no entry or message of another row can influence the
    // result.
    auto w = openWindow();
    steps(*w);
    const QList<ShownMessage> m = shown();
    // Exactly one message may appear; a second box would fail here. QCOMPARE leaves the function
    // on failure, so m[0] is not read from an empty list.
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].text, message);
    QCOMPARE(m[0].type, error ? mtError : mtInformation);
    QCOMPARE(m[0].beeped, error);
    if (!focus.isEmpty()) QCOMPARE(focusName(), focus);
}

void TestMainWindowLists::gaps_data() {
    QTest::addColumn<Step>("undo");  // takes one thing away from a complete record
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");

    // Empties a field directly in the record, without going through its entry field. The lambda
    // copies f because the returned Step outlives this call.
    auto field = [](Field f) {
        return Step([f](TfmBase1& w) { w.record().setValue(f, QByteArray()); });
    };
    // Clears a whole list through the editor, the counterpart of field() for the gaps that concern
    // lists.
    auto list = [](ListId l) { return Step([l](TfmBase1& w) { w.editor().removeAll(l); }); };
    const int A = int(Page::Applicant), P = int(Page::Product);
    // Rows with this value leave the tab unchecked in gaps(). Pages and tabs travel as int, which
    // needs no meta-type of its own, and are cast back there.
    const int noTab = int(ProductTab::None);
    QTest::newRow("company") << field(Field::Company) << QStringLiteral("公司或營業所名稱必須輸入")
                             << A << noTab << QStringLiteral("Edit1");
    QTest::newRow("address") << field(Field::Address) << QStringLiteral("地址必須輸入") << A
                             << noTab << QStringLiteral("Edit2");
    QTest::newRow("regno") << field(Field::Regno) << QStringLiteral("統一編號必須輸入") << A
                           << noTab << QStringLiteral("Edit4");
    QTest::newRow("officer") << field(Field::Officer) << QStringLiteral("聯絡人必須輸入") << A
                             << noTab << QStringLiteral("Edit5");
    QTest::newRow("tel") << field(Field::Tel) << QStringLiteral("電話號碼必須輸入") << A << noTab
                         << QStringLiteral("Edit6");
    QTest::newRow("factories") << list(ListId::Factories) << QStringLiteral("生產廠場資料必須輸入!")
                               << int(Page::Factories) << noTab << QStringLiteral("Edit9");
    QTest::newRow("name") << field(Field::CName) << QStringLiteral("產品中文名稱必須輸入") << P
                          << noTab << QStringLiteral("Edit13");
    QTest::newRow("type") << field(Field::Type) << QStringLiteral("產品型式必須輸入") << P << noTab
                          << QStringLiteral("Edit15");
    QTest::newRow("codes") << list(ListId::ClassificationCodes)
                           << QStringLiteral("至少輸入一項商品分類號列!") << P
                           << int(ProductTab::Codes) << QStringLiteral("HMaskEdit4");
    // This gap comes from changing the kind of application rather than from removing data: the new
    // kind asks for a certificate number that the filled record lacks. The page is shown first
    // because the buttons are clicked on it.
    QTest::newRow("cert number") << Step([](TfmBase1& w) {
        w.pages()->showPage(Page::Kind);
        click(w, "RadioButton2");
        click(w, "RadioButton4");  // 延展申請案 with "TA" alone
    }) << QStringLiteral("證書號碼輸入錯誤!")
                                 << int(Page::Kind) << noTab << QStringLiteral("Edit23");
}

// Save and Print stop at the gap: its message, then its page, tab and field; no dialog.
void TestMainWindowLists::gaps() {
    QFETCH(Step, undo);
    QFETCH(QString, message);
    QFETCH(int, page);
    QFETCH(int, tab);
    QFETCH(QString, focus);
    // Both keys must run the same completeness check. Each gets its own window, so the page, tab
    // and focus set by the first cannot make the second pass.
    for (Qt::Key key : {Qt::Key_F4, Qt::Key_F3}) {
        auto w = openWindow();
        // Starts from a complete record, so the one thing undo() takes away is the sole gap and
        // its message the one expected.
        fillComplete(*w);
        undo(*w);
        // Another tab of the product page shows, and the focus is on another page.
        w->pages()->showPage(Page::Product);
        w->pages()->showTab(ProductTab::SeriesModels);
        // Empty text types nothing; the call is there to place the focus. No row expects Edit16,
        // so the focus comparison below cannot succeed unless the check really moved it.
        typeInto(*w, "Edit16", QString());
        // Discards messages raised while filling, undoing and switching pages, leaving those of
        // the key press to be counted.
        shown();
        press(key);
        const QList<ShownMessage> m = shown();
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, message);
        QCOMPARE(w->pages()->currentPage(), static_cast<Page>(page));
        if (tab != int(ProductTab::None))
            QCOMPARE(w->pages()->currentTab(), static_cast<ProductTab>(tab));
        QCOMPARE(focusName(), focus);
        // A gap has to stop printing before the preview opens. It is checked for both keys.
        QVERIFY(!w->printer()->isPreviewOpen());
    }
}

void TestMainWindowLists::editEachList() {
    auto w = openWindow();
    EntryPages* p = w->pages();

    // Factories: add two, click the first, modify it, delete it.
    p->showPage(Page::Factories);
    for (const char* n : {"F1", "F2"}) {
        typeInto(*w, "Edit9", QLatin1String(n));
        typeInto(*w, "Edit10", QStringLiteral("A"));
        click(*w, "SpeedButton11");
    }
    ListGrid* g = p->grid(ListId::Factories);
    // Two entries make four grid rows: the heading row 0, F1, F2 and the blank row for new input.
    QCOMPARE(g->gridRowCount(), 4);
    // The model does not count the heading, so model row 0 is grid row 1, the entry F1. Clicking
    // it loads the entry into the fields.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(0, 1)).center());
    QCOMPARE(edit(*w, "Edit9")->text(), QStringLiteral("F1"));
    typeInto(*w, "Edit10", QStringLiteral("B"));
    click(*w, "SpeedButton12");
    // cells() takes the column first, then the row. Typing adds to the loaded text, so the address
    // "A" becomes "AB". The modified entry stays the current one, which the delete below relies
    // on.
    QCOMPARE(g->cells(3, 1), QStringLiteral("AB"));
    QCOMPARE(g->gridRow(), 1);
    click(*w, "SpeedButton13");
    // The top left cell holds the number of entries: 2 less the deleted one gives 1. F2 moves up
    // into row 1 and is loaded into the fields at once.
    QCOMPARE(g->cells(0, 0), QStringLiteral("1"));
    QCOMPARE(g->cells(2, 1), QStringLiteral("F2"));
    QCOMPARE(edit(*w, "Edit9")->text(), QStringLiteral("F2"));
    // Keyboard moves in the grid bring the row into the entry fields.
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    // Row 2 is now the blank row, as one entry is left, so arriving there empties the entry
    // fields.
    QCOMPARE(g->gridRow(), 2);
    QCOMPARE(edit(*w, "Edit9")->text(), QString());
    click(*w, "SpeedButton7");  // first
    QCOMPARE(edit(*w, "Edit9")->text(), QStringLiteral("F2"));
    click(*w, "SpeedButton10");  // last
    // Last goes to the blank row, not to the last entry: with F2 alone in row 1, that is row 2.
    QCOMPARE(g->gridRow(), 2);
    click(*w, "SpeedButton14");  // delete all, no question
    QCOMPARE(g->cells(0, 0), QStringLiteral("0"));
    // An emptied list keeps its heading and the blank row, hence 2 rows with a count of 0.
    QCOMPARE(g->gridRowCount(), 2);

    // Codes: the grid shows the raw code without the separators.
    p->showPage(Page::Product);
    typeInto(*w, "HMaskEdit4", QStringLiteral("12345678"));
    click(*w, "SpeedButton39");
    QCOMPARE(p->grid(ListId::ClassificationCodes)->cells(1, 1), QStringLiteral("12345678"));
    click(*w, "SpeedButton43");
    // The mask has 12 positions. The 8 digits fill 1234.56.78 and the other 4 show as underscores,
    // so a code need not fill the mask to be stored.
    QCOMPARE(edit(*w, "HMaskEdit4")->text(), QStringLiteral("1234.56.78.__._-_"));

    // Series: modify without change is refused and empties the field.
    p->showTab(ProductTab::SeriesModels);
    typeInto(*w, "Edit16", QStringLiteral("M1"));
    click(*w, "SpeedButton30");
    // Brings M1 back from the list. Without this the blank row would be current, and modify would
    // complain about the missing selection instead.
    click(*w, "SpeedButton15");
    click(*w, "SpeedButton31");
    // The duplicate check also finds the entry being modified, so an unchanged M1 collides with
    // itself. Comparing the whole list also shows that the steps before raised no message.
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("此系列型號已存在,請重新輸入!")});
    QCOMPARE(edit(*w, "Edit16")->text(), QString());

    // Test reports: copy brings the entry added last back.
    p->showTab(ProductTab::TestReports);
    typeInto(*w, "Edit17", QStringLiteral("L1"));
    typeInto(*w, "Edit18", QStringLiteral("R1"));
    click(*w, "SpeedButton33");
    click(*w, "SpeedButton47");
    QCOMPARE(edit(*w, "Edit17")->text(), QStringLiteral("L1"));
    QCOMPARE(edit(*w, "Edit18")->text(), QStringLiteral("R1"));
    typeInto(*w, "Edit18", QStringLiteral("b"));
    click(*w, "SpeedButton33");
    // The copy left "R1" in the field, so typing "b" gives "R1b", stored in capitals as "R1B". It
    // is the second entry, hence row 2.
    QCOMPARE(p->grid(ListId::TestReports)->cells(2, 2), QStringLiteral("R1B"));

    // Certificates: a date copied back shows under its mask; prior moves up.
    p->showTab(ProductTab::Certificates);
    typeInto(*w, "Edit19", QStringLiteral("0"));
    typeInto(*w, "Edit20", QStringLiteral("c1"));
    typeInto(*w, "Edit21", QStringLiteral("0900101"));
    click(*w, "SpeedButton36");
    // After the add the blank row is current; prior moves up to the new entry and loads it. The
    // delete below needs this position too.
    click(*w, "SpeedButton26");
    QCOMPARE(edit(*w, "Edit21")->text(), QStringLiteral("090/01/01"));
    QCOMPARE(edit(*w, "Edit20")->text(), QStringLiteral("C1"));
    click(*w, "SpeedButton38");
    QCOMPARE(p->grid(ListId::Certificates)->cells(0, 0), QStringLiteral("0"));
    QVERIFY(shownTexts().isEmpty());
}

// The list buttons never take the focus, so the date field's exit check has not run when an
// add or modify takes its text: they run it first, refuse the date with its message, put the
// focus back into the field and store nothing.
void TestMainWindowLists::impossibleDate_data() {
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("date");
    QTest::newRow("add 090/13/40") << false << QStringLiteral("0901340");
    // Years count from 1912 as year 1, so 088 is 1999, not a leap year, and has no 29 February.
    // Read as 1988, the date would be valid. All dates here have their full seven digits, so the
    // format check for gaps is not what refuses them.
    QTest::newRow("add 088/02/29") << false << QStringLiteral("0880229");
    QTest::newRow("modify 090/13/40") << true << QStringLiteral("0901340");
    QTest::newRow("modify 090/01/00") << true << QStringLiteral("0900100");
}

void TestMainWindowLists::impossibleDate() {
    QFETCH(bool, modify);
    QFETCH(QString, date);
    auto w = openWindow();
    w->pages()->showPage(Page::Product);
    w->pages()->showTab(ProductTab::Certificates);
    typeInto(*w, "Edit19", QStringLiteral("1"));
    typeInto(*w, "Edit20", QStringLiteral("N"));
    // Modify needs a stored entry with a valid date as its current row; add starts from an empty
    // list.
    if (modify) {
        typeInto(*w, "Edit21", QStringLiteral("0900101"));
        click(*w, "SpeedButton36");
        click(*w, "SpeedButton25");  // first: the entry back in the fields
    }
    // Taken before the bad input: empty when adding, one entry when modifying. Comparing against
    // it later covers both a wrongly added entry and a wrongly changed one.
    const QList<Entry> before = w->record().entries(ListId::Certificates).toList();
    // Turns the number "N" into "NX" in both modes, so a modify that stored the entry despite the
    // date would also show in the number.
    typeInto(*w, "Edit20", QStringLiteral("X"));
    // In the masked date field typing overwrites from the start, so in the modify rows the loaded
    // 0900101 is replaced, not extended.
    typeInto(*w, "Edit21", date);
    click(*w, modify ? "SpeedButton37" : "SpeedButton36");
    const QList<ShownMessage> m = shown();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].text, QStringLiteral("日期輸入錯誤！"));
    QCOMPARE(m[0].type, mtError);
    QCOMPARE(focusName(), QStringLiteral("Edit21"));
    QCOMPARE(w->record().entries(ListId::Certificates).toList(), before);
    // The refused input must stay in the fields for correction. Within a certificate entry, index
    // 1 is the number and index 2 the date, kept as bare digits without the slashes.
    QCOMPARE(w->editor().entryValue(ListId::Certificates, 2), date.toLatin1());
    QCOMPARE(w->editor().entryValue(ListId::Certificates, 1), QByteArray("NX"));

    // Corrected, the same button stores it.
    typeInto(*w, "Edit21", QStringLiteral("0900102"));
    click(*w, modify ? "SpeedButton37" : "SpeedButton36");
    // The earlier message was already taken by shown(), so anything found here would come from the
    // corrected attempt.
    QVERIFY(shownTexts().isEmpty());
    QCOMPARE(w->record().entries(ListId::Certificates).value(0).value(2), QByteArray("0900102"));
}

void TestMainWindowLists::noListPage() {
    auto w = openWindow();
    // Calls the action directly, since the page a new window opens on has no list of its own to
    // act on. The request must end in an error message and not be silently ignored.
    w->pages()->runListAction(ListAction::Add);
    const QList<ShownMessage> m = shown();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].text, QStringLiteral("無法擷取焦點元件!"));
    QCOMPARE(m[0].type, mtError);
}

// Supplies main() with the application object the widgets need. As the Q_OBJECT class is defined
// in this .cpp, the generated moc code has to be included after it.
QTEST_MAIN(TestMainWindowLists)
#include "test_MainWindowLists.moc"
