// ROC date edits: dates typed under each mask mode, the check on leaving with its two ways of
// reporting "日期輸入錯誤！", and the write rules of MaskMode and EditMask.
#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/SpecEdit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

// Drives THDateEdit fields in a live window with simulated keys and checks the text they hold,
// whether the date counts as valid and where the focus ends up. init() rebuilds the window for
// each test function and data row, and leaveByTab() sets off the check on leaving. A refused date
// shows up in one of two places: m_raised, filled by the handler given to SetOnException, or the
// scripted messages fetched with MessageService::takeShown(). maskRules works on a separate field
// that is never shown.
Q_DECLARE_METATYPE(TDateMaskMode)

class TestSpecEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedDates_data();
    void typedDates();
    void wrongDateRaisedKeepsUser();
    void wrongDateShownWithErrorSkip();
    void dateCheckOff();
    void maskRules();
    void autoSkipAfterFullDate();

private:
    void leaveByTab();
    std::unique_ptr<QWidget> m_window;
    // Both edits are children of m_window, which deletes them; the pointers dangle from cleanup()
    // until the next init().
    THDateEdit* m_date = nullptr;
    THDateEdit* m_next = nullptr;
    QStringList m_raised;
};

void TestSpecEdit::init() {
    MessageService::setScripted(true);
    // Discards messages left by an earlier test, since some tests assert that none were shown.
    MessageService::takeShown();
    m_raised.clear();
    SetOnException([this](const QObject*, const std::exception& e) {
        m_raised.append(QString::fromUtf8(e.what()));
    });
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_date = new THDateEdit(m_window.get());
    m_next = new THDateEdit(m_window.get());
    layout->addWidget(m_date);
    layout->addWidget(m_next);
    m_window->show();
    // A widget reports hasFocus() only in the active window, so every focus check below depends on
    // this activation.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_date->setFocus();
    QTRY_VERIFY(m_date->hasFocus());
    m_date->setCursorPosition(0);
}

void TestSpecEdit::cleanup() {
    // The window goes first, while the handler is still in place; the handler captures this and is
    // then dropped.
    m_window.reset();
    SetOnException({});
}

// typedDates compares focus and m_raised right after this call without retrying, so events queued
// by the focus change must be processed here.
void TestSpecEdit::leaveByTab() {
    QTest::keyClick(m_date, Qt::Key_Tab);
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

void TestSpecEdit::typedDates_data() {
    QTest::addColumn<TDateMaskMode>("mode");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << dmmYMD << QString() << QString() << true;
    QTest::newRow("090/01/01") << dmmYMD << u"0900101"_qs << u"0900101"_qs << true;
    // ROC year + 1911 gives the Western year: 089 is 2000, a leap year, so 29 February exists; 088
    // in the next row is 1999 and has none.
    QTest::newRow("089/02/29") << dmmYMD << u"0890229"_qs << u"0890229"_qs << true;
    QTest::newRow("088/02/29") << dmmYMD << u"0880229"_qs << u"0880229"_qs << false;
    QTest::newRow("090/13/01") << dmmYMD << u"0901301"_qs << u"0901301"_qs << false;
    QTest::newRow("090/01/00") << dmmYMD << u"0900100"_qs << u"0900100"_qs << false;
    QTest::newRow("000/01/01") << dmmYMD << u"0000101"_qs << u"0000101"_qs << true;
    // Six digits typed from the left leave the seventh position open: 900/10/1_. Text() keeps that
    // gap as a trailing blank, whereas the leading blank of the next row is dropped and the date
    // accepted.
    QTest::newRow("last digit not typed") << dmmYMD << u"900101"_qs << u"900101 "_qs << false;
    QTest::newRow("first digit a blank") << dmmYMD << u" 900101"_qs << u"900101"_qs << true;
    QTest::newRow("ym 090/02") << dmmYM << u"09002"_qs << u"09002"_qs << true;
    QTest::newRow("ym 090/13") << dmmYM << u"09013"_qs << u"09013"_qs << false;
    QTest::newRow("chinese ymd") << dmmChineYMD << u"0900101"_qs << u"0900101"_qs << true;
    // Without a year in the mask the current year decides, so the expected result is computed at
    // run time. 30 February, below, is wrong in any year.
    QTest::newRow("md 02/29") << dmmMD << u"0229"_qs << u"0229"_qs
                              << QDate::isLeapYear(QDate::currentDate().year());
    QTest::newRow("chinese md 02/30") << dmmChineMD << u"0230"_qs << u"0230"_qs << false;
}

void TestSpecEdit::typedDates() {
    QFETCH(TDateMaskMode, mode);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    m_date->setMaskMode(mode);
    m_date->setCursorPosition(0);
    QTest::keyClicks(m_date, keys);
    QCOMPARE(m_date->Text(), text);
    QCOMPARE(m_date->DateIsValid(), valid);
    leaveByTab();
    // A refused date must keep the focus and raise exactly once; a check that fired twice on one
    // Tab would fail on the count.
    QCOMPARE(m_next->hasFocus(), valid);
    QCOMPARE(m_raised.size(), valid ? 0 : 1);
}

void TestSpecEdit::wrongDateRaisedKeepsUser() {
    QTest::keyClicks(m_date, QStringLiteral("0880229"));
    leaveByTab();
    QTRY_COMPARE(m_raised, QStringList{THDateEdit::DateErrorMessage()});
    QCOMPARE(THDateEdit::DateErrorMessage(), u"日期輸入錯誤！"_qs);
    QVERIFY(m_date->hasFocus());
    // The 0 in the mask's second field keeps the separators out of Text(); EditText() includes
    // them.
    QCOMPARE(m_date->Text(), u"0880229"_qs);
    QCOMPARE(m_date->EditText(), u"088/02/29"_qs);
    QVERIFY(MessageService::takeShown().isEmpty());  // the application's handler shows it
}

void TestSpecEdit::wrongDateShownWithErrorSkip() {
    m_date->setErrorSkip(true);
    QTest::keyClicks(m_date, QStringLiteral("0901301"));
    leaveByTab();
    QTRY_VERIFY(m_next->hasFocus());
    QList<ShownMessage> shown;
    // QTRY_VERIFY evaluates its expression repeatedly, once more even after it holds, and
    // takeShown() removes what it returns. Adding to the list keeps a message found by an earlier
    // evaluation.
    QTRY_VERIFY((shown += MessageService::takeShown()).size() >= 1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"日期輸入錯誤！"_qs);
    QCOMPARE(shown.first().type, mtError);
    QCOMPARE(shown.first().buttons, mbOKOnly);
    QVERIFY(m_raised.isEmpty());
    QCOMPARE(m_date->Text(), u"0901301"_qs);
}

void TestSpecEdit::dateCheckOff() {
    m_date->setDateCheck(false);
    // Month 99 and day 99 can never form a date, so leaving the field without complaint shows that
    // the check is off.
    QTest::keyClicks(m_date, QStringLiteral("9999999"));
    leaveByTab();
    QTRY_VERIFY(m_next->hasFocus());
    QVERIFY(m_raised.isEmpty());
    QVERIFY(MessageService::takeShown().isEmpty());
}

void TestSpecEdit::maskRules() {
    THDateEdit fresh;
    QCOMPARE(fresh.MaskMode(), dmmYMD);
    QCOMPARE(fresh.EditMask(), u"!999/99/99;0;_"_qs);
    QCOMPARE(fresh.EditText(), u"___/__/__"_qs);
    QVERIFY(fresh.DateCheck());
    QVERIFY(!fresh.ErrorSkip());
    QVERIFY(!fresh.AutoSkip());
    QVERIFY(fresh.TabOnEnter());
    fresh.setMaskMode(dmmChineYM);
    QCOMPARE(fresh.EditMask(), u"!999年99月;0;_"_qs);
    fresh.setEditMask(QStringLiteral("!999/99/99;0;_"));
    // The mask mode owns the mask: an EditMask written from outside leaves the mode's own mask in
    // place.
    QCOMPARE(fresh.EditMask(), u"!999年99月;0;_"_qs);
    // The property written by name follows the same rule.
    fresh.setProperty("EditMask", QStringLiteral("99;0;_"));
    QCOMPARE(fresh.EditMask(), u"!999年99月;0;_"_qs);
    fresh.setMaskMode(dmmChineMD);
    QCOMPARE(fresh.EditMask(), u"99月99日;0;_"_qs);
    // A text kept across a mask change.
    fresh.setMaskMode(dmmYMD);
    fresh.setText(QStringLiteral("900101"));
    // The leading ! fills the mask from the right, so six digits set as text leave the first year
    // position blank: year 90, January 1. The same digits typed from the left give 900/10/1_
    // instead.
    QCOMPARE(fresh.EditText(), u"_90/01/01"_qs);
    QVERIFY(fresh.DateIsValid());
}

void TestSpecEdit::autoSkipAfterFullDate() {
    m_date->setAutoSkip(true);
    // Nine counts the two separators as well: 7 digits + 2 slashes.
    m_date->setMaxLength(9);
    QTest::keyClicks(m_date, QStringLiteral("0900101"));
    QVERIFY(m_date->hasFocus());
    // The seventh digit completes the date but keeps the focus; the eighth key moves on, and its
    // digit does not alter the finished date.
    QTest::keyClicks(m_date, QStringLiteral("1"));
    QTRY_VERIFY(m_next->hasFocus());
    QCOMPARE(m_date->Text(), u"0900101"_qs);
}

QTEST_MAIN(TestSpecEdit)
#include "test_SpecEdit.moc"
