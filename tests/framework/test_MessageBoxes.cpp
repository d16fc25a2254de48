/*
 * Exercises the message-box functions in two ways. In scripted mode MessageService records each
 * box and answers it from a queue, so a test calls a function and then reads the record through
 * takeShown(). With scripting off, a real modal QMessageBox opens and a timer started beforehand
 * inspects and clicks it. init() restores scripting, the application title and an empty record
 * before each test. The translation test has to run last, because what it installs changes the
 * captions the earlier tests expect.
 */
#include "framework/MessageBoxes.h"
#include "platform/vcl/PlatformLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using Box = std::function<int()>;
// Lets QVariant hold a std::function, which QTest::addColumn and QFETCH need to carry a box call
// as a table column.
Q_DECLARE_METATYPE(Box)

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void boxes_data();
    void boxes();
    void chineseCaptionsAll();
    void scriptedAnswers();
    void realBoxPlainTextAndCaptions();
    void realBoxFitsItsTitle();
    // Last: the installed translations stay for the rest of the run.
    void platformLanguage();
};

// Qt Test calls this before each test function and before each data row, so a row can rely on
// starting from the same service state.
void TestMessageBoxes::init() {
    MessageService::setScripted(true);
    MessageService::setApplicationTitle(QStringLiteral("RPT1106"));
    // The returned list is dropped on purpose: boxes left over from an earlier test would
    // otherwise be counted in the next one's size check.
    MessageService::takeShown();
}

// Each row holds a closure that opens one box, followed by what the record must say about it. The
// text is captured by value, since the closures run in boxes() after this function has returned.
void TestMessageBoxes::boxes_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("beeps");
    QTest::addColumn<int>("answer");  // with nothing queued
    const QString text = QStringLiteral("第一行\n第二行");
    // The closure returns 0 because no result of ErrorMsg is used; boxes() skips the answer
    // comparison for 0.
    QTest::newRow("ErrorMsg beeps") << Box([=] {
        ErrorMsg(text);
        return 0;
    }) << int(mtError) << QStringLiteral("Error")
                                    << QStringList{QStringLiteral("OK")} << true << 0;
    QTest::newRow("InfoMsg silent")
        << Box([=] { return InfoMsg(text); }) << int(mtInformation) << QStringLiteral("Information")
        << QStringList{QStringLiteral("OK")} << false << int(mrOk);
    QTest::newRow("ConfirmMsg silent")
        << Box([=] { return ConfirmMsg(text); }) << int(mtConfirmation) << QStringLiteral("Confirm")
        << QStringList{QStringLiteral("Yes"), QStringLiteral("No")} << false << int(mrYes);
    QTest::newRow("Chinese warning yes/no")
        << Box([=] { return ChineseMessageDlg(text, mtWarning, mbYesNo); }) << int(mtWarning)
        << QStringLiteral("警告") << QStringList{QStringLiteral("是"), QStringLiteral("否")}
        << false << int(mrYes);
    // Same type as the ErrorMsg row, yet no beep is expected: the beep goes with ErrorMsg, not
    // with mtError. btn() turns one button into a set that can be joined with others by |.
    QTest::newRow("Chinese error")
        << Box([=] { return ChineseMessageDlg(text, mtError, mbOKOnly | btn(mbCancel)); })
        << int(mtError) << QStringLiteral("錯誤")
        << QStringList{QStringLiteral("確定"), QStringLiteral("取消")} << false << int(mrOk);
    QTest::newRow("Chinese information")
        << Box([=] { return ChineseMessageDlg(text, mtInformation, mbOKOnly); })
        << int(mtInformation) << QStringLiteral("資訊") << QStringList{QStringLiteral("確定")}
        << false << int(mrOk);
    QTest::newRow("Chinese confirmation")
        << Box([=] { return ChineseMessageDlg(text, mtConfirmation, mbYesNo | btn(mbCancel)); })
        << int(mtConfirmation) << QStringLiteral("確認")
        << QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")} << false
        << int(mrYes);
    // A custom box has no caption of its own kind, so the title set in init() must appear.
    QTest::newRow("Chinese custom takes the application title")
        << Box([=] { return ChineseMessageDlg(text, mtCustom, btn(mbAbort) | btn(mbRetry)); })
        << int(mtCustom) << QStringLiteral("RPT1106")
        << QStringList{QStringLiteral("放棄"), QStringLiteral("重試")} << false << int(mrNone);
    QTest::newRow("standard error display") << Box([=] {
        ShowException(text);
        return 0;
    }) << int(mtError) << QStringLiteral("RPT1106")
                                            << QStringList{QStringLiteral("OK")} << false << 0;
}

void TestMessageBoxes::boxes() {
    QFETCH(Box, box);
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    QFETCH(bool, beeps);
    QFETCH(int, answer);
    const int beepsBefore = MessageService::beepCount();
    // Starts at -1 so that a callback that was not called shows up: the difference checked below
    // would then be negative, neither 0 nor 1.
    int beepsWhenShown = -1;
    // Reads the beep counter at the moment the box appears, which is how a beep before the box is
    // told from one after it.
    MessageService::setOnShown(
        [&](const ShownMessage&) { beepsWhenShown = MessageService::beepCount(); });
    const int result = box();
    // Removed before the first comparison. A failing QCOMPARE returns from the function at once,
    // and the callback refers to a local variable that would then be gone.
    MessageService::setOnShown({});
    if (answer) QCOMPARE(result, answer);
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(int(shown.at(0).type), type);
    QCOMPARE(shown.at(0).title, title);
    QCOMPARE(shown.at(0).text, QStringLiteral("第一行\n第二行"));
    QCOMPARE(QStringList(shown.at(0).captions), captions);
    QCOMPARE(shown.at(0).beeped, beeps);
    // The beep comes before the box, once.
    QCOMPARE(beepsWhenShown - beepsBefore, beeps ? 1 : 0);
    // Counted again after the box has closed, so a second, late beep fails here even though the
    // check above passed.
    QCOMPARE(MessageService::beepCount() - beepsBefore, beeps ? 1 : 0);
}

void TestMessageBoxes::chineseCaptionsAll() {
    // Sets every bit from 0 up to mbHelp. With mbHelp at 10 this is (1 << 11) - 1 = 2047, eleven
    // buttons for the eleven captions below.
    ChineseMessageDlg(QStringLiteral("x"), mtCustom, (1u << (mbHelp + 1)) - 1);
    const QList<ShownMessage> shown = MessageService::takeShown();
    QCOMPARE(QStringList(shown.at(0).captions),
             (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("確定"),
                          QStringLiteral("取消"), QStringLiteral("放棄"), QStringLiteral("重試"),
                          QStringLiteral("忽略"), QStringLiteral("全部"), QStringLiteral("全否"),
                          QStringLiteral("全是"), QStringLiteral("輔助")}));
}

// Answers are used first in, first out: the first box takes mrNo, the second mrCancel, and the
// third finds the queue empty.
void TestMessageBoxes::scriptedAnswers() {
    MessageService::queueAnswer(mrNo);
    MessageService::queueAnswer(mrCancel);
    QCOMPARE(ChineseMessageDlg(QStringLiteral("a"), mtWarning, mbYesNo), int(mrNo));
    QCOMPARE(ConfirmMsg(QStringLiteral("b"), mbYesNo | btn(mbCancel)), int(mrCancel));
    QCOMPARE(ConfirmMsg(QStringLiteral("c")), int(mrYes));  // queue used up: the first button
    QCOMPARE(MessageService::takeShown().size(), 3);
}

void TestMessageBoxes::realBoxPlainTextAndCaptions() {
    // A real modal box: its text is shown as typed (markup and line breaks alike) and a click
    // on a Chinese button returns that button.
    MessageService::setScripted(false);
    QString seenText;
    QStringList seenCaptions;
    // Starts as AutoText so that the PlainText check fails if the timer found no box.
    Qt::TextFormat seenFormat = Qt::AutoText;
    // Must be started before the dialog call, which blocks until the box closes. The timer fires
    // inside the box's own event loop.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seenText = box->text();
        seenFormat = box->textFormat();
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seenCaptions << b->text();
            if (b->text() == QStringLiteral("否")) no = b;
        }
        if (no) no->click();
    });
    // Under automatic format detection the <b> tags could be taken as markup and vanish from the
    // display; plain text keeps them visible.
    const QString text = QStringLiteral("<b>A.MCN</b>\n第二行");
    const int result = ChineseMessageDlg(text, mtWarning, mbYesNo);
    MessageService::setScripted(true);
    QCOMPARE(result, int(mrNo));
    QCOMPARE(seenText, text);
    QCOMPARE(seenFormat, Qt::PlainText);
    // Sorted so the check does not depend on the order in which the box lists its buttons. By code
    // point 否 (U+5426) comes before 是 (U+662F).
    seenCaptions.sort();
    QCOMPARE(seenCaptions, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
}

// A short message in a box with a long title: the box is wide enough for the whole title
// beside the frame's icon and buttons.
void TestMessageBoxes::realBoxFitsItsTitle() {
    MessageService::setScripted(false);
    const QString title = QStringLiteral("作業人員：王小明　程式日期版本：115/12/24");
    MessageService::setApplicationTitle(title);
    int seenWidth = 0;
    QString seenTitle;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seenWidth = box->width();
        seenTitle = box->windowTitle();
        // OK is the only button asked for, so the first one closes the box and lets the blocked
        // call return.
        box->buttons().value(0)->click();
    });
    ChineseMessageDlg(QStringLiteral("x"), mtCustom, btn(mbOK));
    MessageService::setScripted(true);
    MessageService::setApplicationTitle(QString());
    QCOMPARE(seenTitle, title);
    // The title's text width plus 100 pixels for what sits beside it: a 300 pixel title needs a
    // box of at least 400. The message "x" alone would not make the box that wide.
    QVERIFY2(seenWidth >= QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100,
             qPrintable(QString::number(seenWidth)));
}

// With the platform's language installed the standard boxes speak Traditional Chinese too; the
// Chinese dialog keeps its own captions word for word.
void TestMessageBoxes::platformLanguage() {
    QVERIFY(vcl::installPlatformLanguage());
    ErrorMsg(QStringLiteral("e"));
    ConfirmMsg(QStringLiteral("c"), mbYesNo | btn(mbCancel) | btn(mbYesToAll));
    InfoMsg(QStringLiteral("i"));
    ChineseMessageDlg(QStringLiteral("x"), mtConfirmation, mbYesNo | btn(mbAbort) | btn(mbHelp));
    ShowException(QStringLiteral("s"));
    const QList<ShownMessage> shown = MessageService::takeShown();
    // The record keeps the order of the calls, so index 0 is ErrorMsg and index 4 is
    // ShowException.
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown[0].title, QStringLiteral("錯誤"));
    QCOMPARE(QStringList(shown[0].captions), QStringList{QStringLiteral("確定")});
    QCOMPARE(shown[1].title, QStringLiteral("確認"));
    // The last caption is the platform's own wording, 全部皆是, while the Chinese dialog says 全是 in
    // chineseCaptionsAll().
    QCOMPARE(QStringList(shown[1].captions),
             (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消"),
                          QStringLiteral("全部皆是")}));
    QCOMPARE(shown[2].title, QStringLiteral("資訊"));
    QCOMPARE(QStringList(shown[3].captions),
             (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("放棄"),
                          QStringLiteral("輔助")}));
    QCOMPARE(QStringList(shown[4].captions), QStringList{QStringLiteral("確定")});
    // The stock dialogs take Qt's translations.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("尋找於："));
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
             QStringLiteral("資料夾"));
    // A doubled ampersand stands for one literal ampersand and a single one marks the shortcut
    // letter, so "&&" shrinks to "&" and the mark before Yes disappears.
    QCOMPARE(vcl::withoutMnemonic(QStringLiteral("A&&B &Yes")), QStringLiteral("A&B Yes"));
}

QTEST_MAIN(TestMessageBoxes)
#include "test_MessageBoxes.moc"
