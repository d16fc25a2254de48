// The main window from the keyboard and on a 1024 x 768 screen: every list button's key, the
// page keys, the (Y/N) question's keys; a file read over a business number the history knows;
// long values on the screen and on the printout; the preview inside the screen with its PDF.
#include "tests/gui/support/MainWindowFixture.h"

#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "app/core/CheckMessages.h"
#include "app/gui/AboutBox.h"
#include "app/gui/EntryPages.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/PageTables.h"
#include "framework/MessageBoxes.h"
#include "platform/text/Cp950.h"
#include "reports/PrintController.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace rpt;
using namespace fixture;

namespace {

struct EntryText {
    const char* edit;
    const char* first;
    const char* second;
};

QByteArray big5(const char* utf8) {
    return cp950::encodeChecked(QString::fromUtf8(utf8));
}

}  // namespace

class TestMainWindowKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void listKeysAreTheirOwn();
    void listKeysRunEveryAction_data();
    void listKeysRunEveryAction();
    void pageKeysMoveTheFocus();
    void questionTakesYAndN();
    void readKeepsTheFilesApplicant();
    void longValues();
    void previewInsideTheScreen();

private:
    std::unique_ptr<QTemporaryDir> tmp_;
};

void TestMainWindowKeys::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
}

// No list key is a command's function key or one of the platform's editing keys; each shows
// in its buttons' tooltips and in the instructions; the buttons stay out of the Tab order.
void TestMainWindowKeys::listKeysAreTheirOwn() {
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (const ListKeyDef& k : listKeyDefs()) {
        const QKeySequence seq(k.key);
        for (int i = 0; i < standard.keyCount(); ++i)
            QVERIFY2(!QKeySequence::keyBindings(QKeySequence::StandardKey(standard.value(i)))
                          .contains(seq),
                     qPrintable(seq.toString() + QStringLiteral(" is ") +
                                QLatin1String(standard.key(i))));
        for (int c = 0; c < kCommandCount; ++c)
            QVERIFY(k.key.key() != TfmBase1::commandKey(static_cast<Command>(c)));
        QVERIFY(k.key.key() < Qt::Key_F1 || k.key.key() > Qt::Key_F35);
    }
    auto w = openWindow();
    const QStringList instructions = TAboutBox1::instructionLines(QString());
    int buttons = 0;
    for (const ListButtonDef& def : listButtonDefs()) {
        auto* b = qobject_cast<QToolButton*>(control(*w, def.name));
        const ListKeyDef* k = listKeyOf(def.action);
        QVERIFY(k);
        QVERIFY2(b->toolTip().contains(QString::fromUtf16(k->text)), def.name);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        const QString line = QStringLiteral("         ") +
                             QString::fromUtf16(listActionCaption(def.action)) +
                             QStringLiteral("：") + QString::fromUtf16(k->text);
        QVERIFY2(instructions.contains(line), qPrintable(line));
        ++buttons;
    }
    QCOMPARE(buttons, 5 * 8 + 1);
}

void TestMainWindowKeys::listKeysRunEveryAction_data() {
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<EntryText>>("fields");
    QTest::addColumn<int>("modified");  // the field typed into before Ctrl+Enter
    QTest::addColumn<QString>("typed");    // what is typed there (at the end, in a mask at the start)
    QTest::addColumn<QByteArray>("after");  // the field's value then
    QTest::newRow("factories") << int(ListId::Factories) << int(Page::Factories)
                               << int(ProductTab::None)
                               << QList<EntryText>{{"Edit42", "12345678", "87654321"},
                                                   {"Edit9", "廠一", "廠二"},
                                                   {"Edit10", "地址一", "地址二"}}
                               << 1 << "X" << big5("廠一X");
    QTest::newRow("codes") << int(ListId::ClassificationCodes) << int(Page::Product)
                           << int(ProductTab::Codes)
                           << QList<EntryText>{{"HMaskEdit4", "85044010001", "85044010002"}} << 0
                           << "9" << QByteArray("95044010001");
    QTest::newRow("series") << int(ListId::SeriesModels) << int(Page::Product)
                            << int(ProductTab::SeriesModels)
                            << QList<EntryText>{{"Edit16", "M-1", "M-2"}} << 0 << "X"
                            << QByteArray("M-1X");
    QTest::newRow("reports") << int(ListId::TestReports) << int(Page::Product)
                             << int(ProductTab::TestReports)
                             << QList<EntryText>{{"Edit17", "SL2AB", "SL2CD"},
                                                 {"Edit18", "R-1", "R-2"}}
                             << 1 << "X" << QByteArray("R-1X");
    QTest::newRow("certificates") << int(ListId::Certificates) << int(Page::Product)
                                  << int(ProductTab::Certificates)
                                  << QList<EntryText>{{"Edit19", "2", "3"},
                                                      {"Edit20", "C1", "C2"},
                                                      {"Edit21", "0900101", "0900102"}}
                                  << 1 << "X" << QByteArray("C1X");
}

// From an entry field, with the keys alone: add two entries, walk them, copy, modify, delete
// one and then all. The focus stays in the field throughout.
void TestMainWindowKeys::listKeysRunEveryAction() {
    QFETCH(int, list);
    QFETCH(int, page);
    QFETCH(int, tab);
    QFETCH(QList<EntryText>, fields);
    QFETCH(int, modified);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    const ListId l = static_cast<ListId>(list);
    auto w = openWindow();
    EntryPages* p = w->pages();
    p->showPage(static_cast<Page>(page));
    if (tab != int(ProductTab::None)) p->showTab(static_cast<ProductTab>(tab));
    ListEditor& editor = w->editor();
    auto typeEntry = [&](bool second) {
        for (const EntryText& f : fields)
            typeInto(*w, f.edit, QString::fromUtf8(second ? f.second : f.first));
    };
    auto entryShown = [&](bool second) {
        for (int i = 0; i < fields.size(); ++i)
            if (editor.entryValue(l, i) != big5(second ? fields[i].second : fields[i].first))
                return false;
        return true;
    };
    const QString focus = QString::fromLatin1(fields[0].edit);

    typeEntry(false);
    press(Qt::Key_Insert);
    QCOMPARE(w->record().count(l), 1);
    QVERIFY(editor.entryValue(l, 0).isEmpty());
    typeEntry(true);
    press(Qt::Key_Enter);  // the number block's Enter adds nothing
    QCOMPARE(w->record().count(l), 1);
    typeInto(*w, fields[0].edit, QString());
    press(Qt::Key_Insert);
    QCOMPARE(w->record().count(l), 2);
    QVERIFY2(shownTexts().isEmpty(), "no message while adding");

    press(Qt::Key_Home, Qt::AltModifier);
    QVERIFY(entryShown(false));
    press(Qt::Key_Down, Qt::AltModifier);
    QVERIFY(entryShown(true));
    press(Qt::Key_Up, Qt::AltModifier);
    QVERIFY(entryShown(false));
    press(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("已至最首筆!")});
    press(Qt::Key_End, Qt::AltModifier);
    QVERIFY(editor.entryValue(l, 0).isEmpty());
    if (l == ListId::TestReports) {
        press(Qt::Key_Insert, Qt::AltModifier);
        QVERIFY(entryShown(true));
    } else {
        press(Qt::Key_Insert, Qt::AltModifier);  // no copy button here: nothing happens
        QVERIFY(editor.entryValue(l, 0).isEmpty());
    }

    press(Qt::Key_Home, Qt::AltModifier);
    typeInto(*w, fields[modified].edit, typed);
    press(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w->record().count(l), 2);
    QCOMPARE(w->record().entries(l).value(0).value(modified), after);
    QVERIFY(shownTexts().isEmpty());

    typeInto(*w, fields[0].edit, QString());
    press(Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(w->record().count(l), 1);
    QVERIFY(entryShown(true));
    press(Qt::Key_Delete, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(w->record().count(l), 0);
    QCOMPARE(focusName(), focus);
    QVERIFY(shownTexts().isEmpty());
}

// Ctrl+Tab and Ctrl+Shift+Tab show the next or previous page of the page control around the
// focus and put the focus into that page's first field: what is typed next lands there.
void TestMainWindowKeys::pageKeysMoveTheFocus() {
    auto w = openWindow();
    EntryPages* p = w->pages();
    QCOMPARE(focusName(), QStringLiteral("Edit22"));
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(p->currentPage(), Page::Applicant);
    QCOMPARE(focusName(), QStringLiteral("Edit4"));
    typeHere(QStringLiteral("1"));
    QCOMPARE(value(*w, Field::Regno), QStringLiteral("1"));
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Leaving the applicant page offers the applicant as a factory, as any other way does.
    QCOMPARE(shownTexts().size(), 1);
    QCOMPARE(p->currentPage(), Page::Kind);
    QCOMPARE(focusName(), QStringLiteral("Edit22"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(p->currentPage(), Page::Product);
    QCOMPARE(focusName(), QStringLiteral("Edit13"));
    // Inside the product page's inner pages, the inner page control turns.
    typeInto(*w, "HMaskEdit4", QString());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(p->currentTab(), ProductTab::SeriesModels);
    QCOMPARE(focusName(), QStringLiteral("Edit16"));
    typeHere(QStringLiteral("Q"));
    QCOMPARE(w->editor().entryValue(ListId::SeriesModels, 0), QByteArray("Q"));
    QVERIFY(shownTexts().isEmpty());
}

// The question "(Y/N)" answered with the keys Y and N.
void TestMainWindowKeys::questionTakesYAndN() {
    MessageService::setScripted(false);
    for (auto [key, answer] : {std::pair{Qt::Key_Y, int(mrYes)}, std::pair{Qt::Key_N, int(mrNo)}}) {
        QTimer::singleShot(0, this, [key] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, key);
        });
        QCOMPARE(ChineseMessageDlg(QString::fromUtf16(u"是否要新增(Y/N)?"), mtWarning, mbYesNo),
                 answer);
    }
    MessageService::setScripted(true);
}

// A read over a number the history knows keeps the file's applicant; the history fills only
// what the file leaves empty, and the message panel says that the two differ.
void TestMainWindowKeys::readKeepsTheFilesApplicant() {
    auto w = openWindow();
    {
        ApplicationRecord known;
        known.setValue(Field::Regno, "12345678");
        known.setValue(Field::Company, big5("歷史公司"));
        known.setValue(Field::Name, big5("歷史負責人"));
        known.setValue(Field::Tel, "02-999");
        QVERIFY(w->history()->RecordApplicant(known).ok);
    }
    auto fileWith = [&](const char* name, const char* company, const char* tel) {
        ApplicationRecord r;
        r.setValue(Field::Regno, "12345678");
        r.setValue(Field::Company, big5(company));
        r.setValue(Field::Tel, tel);
        const QString path = tmp_->filePath(QString::fromLatin1(name));
        if (!WriteApplicationFile(r, path).ok()) qFatal("file not written");
        return path;
    };
    FileDialog::setNextFileName(fileWith("other.MCN", "檔案公司", "02-111"));
    w->Read();
    QCOMPARE(value(*w, Field::Company), QStringLiteral("檔案公司"));
    QCOMPARE(value(*w, Field::Tel), QStringLiteral("02-111"));
    QCOMPARE(value(*w, Field::Name), QStringLiteral("歷史負責人"));
    QCOMPARE(w->panMsg->Caption(), QString::fromUtf16(msg::kHistoryDiffers));
    shownTexts();

    // The same applicant: nothing to say.
    w->ShowMsg(QString());
    FileDialog::setNextFileName(fileWith("same.MCN", "歷史公司", "02-999"));
    w->Read();
    QCOMPARE(value(*w, Field::Name), QStringLiteral("歷史負責人"));
    QVERIFY(w->panMsg->Caption().isEmpty());

    // Typed by hand, the number recalls the history's applicant as before.
    w->pages()->showPage(Page::Applicant);
    typeInto(*w, "Edit1", QStringLiteral("別家"));
    typeInto(*w, "Edit4", QString());
    press(Qt::Key_Backspace);
    typeHere(QStringLiteral("8"));
    QCOMPARE(value(*w, Field::Company), QStringLiteral("歷史公司"));
    shownTexts();
}

// A long value set by the program shows its start; on the form it stays on its line, and the
// factory address cut at 136 bytes is named in the message panel.
void TestMainWindowKeys::longValues() {
    auto w = openWindow();
    fillComplete(*w);
    const QString address = QString(49, QChar(u'址'));  // 98 bytes
    w->record().setValue(Field::Address, cp950::encodeChecked(address));
    QCOMPARE(edit(*w, "Edit2")->cursorPosition(), 0);
    w->record().setValue(Field::Company, cp950::encodeChecked(QString(60, QChar(u'名'))));
    Entry factory = w->record().entries(ListId::Factories).value(0);
    factory[1] = cp950::encodeChecked(QString(60, QChar(u'廠')));  // 120 bytes
    factory[2] = cp950::encodeChecked(QString(75, QChar(u'路')));  // 150 bytes
    w->record().setEntry(ListId::Factories, 0, factory);

    report::Document doc = w->printer()->printout().build(w->record());
    QCOMPARE(w->printer()->printout().cutValues().size(), 1);
    const report::Page& form = doc.pages.at(1);
    // Where each place's fill line ends, on the paper (the band starts 10 mm in).
    const struct {
        const char* label;
        double lineEnd;
    } places[] = {{"QRLabel108", 175.4}, {"QRLabel109", 175.1}, {"QRLabel116", 174.6},
                  {"QRLabel117", 174.6}, {"QRLabel132", 174.6}};
    for (const auto& place : places) {
        const QList<report::TextRun> runs = form.runsOf(QLatin1String(place.label));
        QVERIFY2(!runs.isEmpty(), place.label);
        for (const report::TextRun& r : runs)
            QVERIFY2(r.box.right() <= 10 + place.lineEnd + 0.3,
                     qPrintable(QStringLiteral("%1 ends at %2").arg(QLatin1String(place.label)).arg(r.box.right())));
    }

    QTimer::singleShot(0, this, [&] { w->printer()->closePreview(); });
    press(Qt::Key_F3);
    QVERIFY(w->panMsg->Caption().contains(QStringLiteral("廠址")));
    shownTexts();
}

// At 1024 x 768 the preview lies inside the screen's available area; a PDF saved from it
// carries the printout's and the file's names and says where it went.
void TestMainWindowKeys::previewInsideTheScreen() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    auto w = openWindow();
    fillComplete(*w);
    QRect frame;
    QString status;
    const QString pdf = tmp_->filePath(QStringLiteral("out.pdf"));
    QTimer::singleShot(0, this, [&] {
        report::ReportPreview* preview = w->printer()->preview();
        QVERIFY(preview);
        frame = preview->frameGeometry();
        QVERIFY(preview->savePdf(pdf));
        status = preview->statusText();
        w->printer()->closePreview();
    });
    press(Qt::Key_F3);
    QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    QVERIFY(frame.height() > 600);
    QVERIFY(status.contains(pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The title in the PDF's properties, as UTF-16: the file's name is part of it.
    const QString part = QStringLiteral(" - TWMCN000.MCN");
    QByteArray utf16;
    for (QChar c : part) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xff);
    QVERIFY(bytes.contains(utf16));
    QVERIFY(!bytes.contains("Print Preview"));
    shownTexts();
}

int main(int argc, char** argv) {
    // A screen of 1024 x 768, as the small screens the program must fit.
    QTemporaryDir screenDir;
    const QString config = screenDir.filePath(QStringLiteral("screen.json"));
    QFile json(config);
    if (!json.open(QIODevice::WriteOnly)) return 1;
    json.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96}]})");
    json.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestMainWindowKeys t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_MainWindowKeys.moc"
