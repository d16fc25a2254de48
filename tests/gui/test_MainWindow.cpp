// The main window driven with the keyboard and the mouse: start-up, the kind page, typing a
// whole application, Save with F4, Read into a cleared window, Clear, the history recall, the
// offer on leaving the applicant page, Help and closing.
#include "tests/gui/support/MainWindowFixture.h"

#include "app/core/ApplicantHistory.h"
#include "app/core/ApplicationFile.h"
#include "app/core/RecordTables.h"
#include "app/gui/AboutBox.h"
#include "app/gui/EntryPages.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/ListGrid.h"
#include "app/gui/PageTables.h"
#include "framework/QelHCtrls.h"
#include "framework/QelStyleSet.h"
#include "platform/text/Cp950.h"
#include "platform/text/IniFile.h"
#include "reports/PrintController.h"
#include "tests/framework/support/FakeNavTarget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace rpt;
using namespace fixture;

namespace {

bool checked(TfmBase1& w, const char* name) {
    return qobject_cast<QRadioButton*>(control(w, name))->isChecked();
}

QColor base(TfmBase1& w, const char* name) {
    return qobject_cast<TCustomMaskEdit*>(edit(w, name))->ShownColor();
}

const QColor kAqua(0, 255, 255);

// A control that takes part in a query, as the framework's data-aware edits publish it.
class QueryScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Operation READ Operation)
public:
    using QObject::QObject;
    int Operation() const { return 0; }
};
class QueryEdit : public THMaskEdit {
    Q_OBJECT
    Q_PROPERTY(QObject* SQLScript READ SQLScript)
public:
    explicit QueryEdit(QWidget* parent) : THMaskEdit(parent), script_(new QueryScript(this)) {}
    QObject* SQLScript() const { return script_; }

private:
    QObject* script_;
};

// The file a complete application typed in typeWholeApplication() is saved as.
QString expectedFile() {
    const char16_t* lines[] = {
        u"[VERSION]",
        u"Ver=1.0",
        u"[APPLY_DATA]",
        u"Company=測試股份有限公司",
        u"Address=台北市中正區許昌街",
        u"Name=王大明",
        u"Regno=12345678",
        u"Officer=李小華",
        u"Tel=02-23456789",
        u"Fax=02-23456780",
        u"Email=a@b.tw",
        u"[FACTORY_DATA]",
        u"Count=2",
        u"U1=12345678",
        u"N1=測試股份有限公司",
        u"A1=台北市中正區許昌街",
        u"O1=",
        u"R1=",
        u"U2=87654321",
        u"N2=第二廠",
        u"A2=新竹市",
        u"O2=",
        u"R2=",
        u"[PRODUCT_DATA]",
        u"Code=",
        u"Code1=",
        u"Code2=",
        u"CName=電源供應器",
        u"EName=Power Supply",
        u"Type=PS-100",
        u"List_Reason=",
        u"[SERIAL_DATA]",
        u"Count=2",
        u"S1=PS-101",
        u"S2=PS-102",
        u"[REPORT_DATA]",
        u"Count=1",
        u"L1=SL2AB",
        u"R1=R-001",
        u"[CERT_DATA]",
        u"Count=1",
        u"T1=2",
        u"N1=EMC123",
        u"D1=0900101",
        u"[CCC_Code]",
        u"Count=1",
        u"Ccc_Code1=85044010001A",
        u"[APPLY_KIND]",
        u"Kind=1",
        u"ApplyNo=A1B2C",
        u"CertNo=",
        u"Scope1=",
        u"Scope2=",
    };
    QString out;
    for (const char16_t* l : lines) out += QString::fromUtf16(l) + QStringLiteral("\r\n");
    return out;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startUp();
    void pagesBuiltWhenShown();
    void everyNameResolves();
    void kindChoice();
    void refusedCharacter();
    void typeWholeApplication();
    void saveNames_data();
    void saveNames();
    void saveCancelledOrIncomplete();
    void fileDialogs();
    void clearAfterChangeClass();
    void historyRecallWhileTyping();
    void offerOnLeavingApplicantPage();
    void offerAfterCommandGap_data();
    void offerAfterCommandGap();
    void restoredWindow();
    void readReactsLikeClicks();
    void readRefused();
    void helpWindow();
    void closeRecordsApplicant();
    void printOpensPreview();
    void pdfProposal();
    void typedFolderOpens();
    void readOnlyMode();
    void saveFailure();
    void screenshots();

private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QDir dir_;
};

void TestMainWindow::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    dir_ = QDir(tmp_->path());
}

void TestMainWindow::startUp() {
    auto w = openWindow();
    EntryPages* p = w->pages();
    QCOMPARE(p->currentPage(), Page::Kind);
    QCOMPARE(p->currentTab(), ProductTab::Codes);
    QVERIFY(checked(*w, "RadioButton1"));
    QVERIFY(checked(*w, "RadioButton8"));
    QVERIFY(!control(*w, "GroupBox6")->isEnabled());
    QVERIFY(control(*w, "GroupBox5")->isEnabled());
    QVERIFY(!edit(*w, "Edit11")->isVisible());
    QCOMPARE(focusName(), QStringLiteral("Edit22"));
    QCOMPARE(w->record().KindCode(), QByteArray("1"));

    // The six command buttons on the bar, at their own widths, in one row 26 high.
    const int xs[] = {0, 112, 241, 371, 469, 564};
    const char16_t* captions[] = {u"清畫面 F2", u"讀取磁碟片 F5", u"存入磁碟片 F4",
                                  u"列印 F3",   u"說明 F1",       u"結束 F12"};
    for (int i = 0; i < kCommandCount; ++i) {
        QToolButton* b = w->commandButton(static_cast<Command>(i));
        QCOMPARE(b->x(), xs[i]);
        QCOMPARE(b->text(), QString::fromUtf16(captions[i]));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(w->NAV->height(), 26);
    for (int id = 0; id < NavButtonCount; ++id)
        QVERIFY(!w->NAV->GetButton(static_cast<TButtonID>(id))->isVisible());

    // Required fields are aqua; the others have the window colour.
    for (const char* name :
         {"Edit4", "Edit1", "Edit2", "Edit5", "Edit6", "Edit13", "Edit15", "HMaskEdit4"})
        QCOMPARE(base(*w, name), kAqua);
    for (const char* name : {"Edit3", "Edit7", "Edit8", "Edit14", "Edit23", "Edit9", "Edit16"})
        QVERIFY(base(*w, name) != kAqua);
}

// The pages not shown at start are built when first shown (or asked for): what the record
// holds by then is in their edits and grids, their controls are on screen, and the kind's
// effects reach them.
void TestMainWindow::pagesBuiltWhenShown() {
    auto w = openWindow();
    EntryPages* p = w->pages();
    QVERIFY(!p->findChild<QWidget*>(QStringLiteral("Edit4")));
    w->record().setValue(Field::Regno, "12345678");
    w->record().setValue(Field::Company, "ABC");
    w->record().AppendEntry(ListId::Factories)[0] = "F1";
    w->record().notifyListChanged(ListId::Factories);
    w->record().ChooseChangeClass();
    w->record().setKindChecked(code(ApplyKind::Approval), true);
    p->showPage(Page::Applicant);
    QLineEdit* regno = p->findChild<QLineEdit*>(QStringLiteral("Edit4"));
    QVERIFY(regno);
    QVERIFY(regno->isVisible());
    QCOMPARE(regno->text(), QStringLiteral("12345678"));
    QCOMPARE(p->fieldEdit(Field::Company)->text(), QStringLiteral("ABC"));
    p->showPage(Page::Factories);
    QVERIFY(p->grid(ListId::Factories)->isVisible());
    QCOMPARE(p->grid(ListId::Factories)->cells(1, 1), QStringLiteral("F1"));
    // The list reason shows for an approval change, on the product page built only now.
    p->showPage(Page::Product);
    QVERIFY(p->fieldEdit(Field::ListReason)->isVisible());
    QVERIFY(p->grid(ListId::ClassificationCodes)->isVisible());
}

// Every name the tables and the checks give is a control of the shown window, under the parent
// its table names, and nothing stands beside the window as a top-level window of its own.
void TestMainWindow::everyNameResolves() {
    auto w = openWindow();
    auto under = [&](const char* name, const char* parent) {
        QWidget* c = control(*w, name);
        QVERIFY2(c, name);
        QVERIFY2(w->isAncestorOf(c), name);
        if (parent) {
            QWidget* p = control(*w, parent);
            QVERIFY2(p && p->isAncestorOf(c), name);
        }
    };
    for (const PageDef& d : pageDefs()) under(d.name, d.pageControl);
    for (const GroupDef& d : groupDefs()) under(d.name, d.parent);
    for (const EditDef& d : editDefs()) {
        under(d.name, d.parent);
        // The record's tables and the page tables name each edit alike.
        const char* control = d.binding.isEntry
                                  ? listDef(d.binding.list).fields[d.binding.entryField].control
                                  : fieldDef(d.binding.field).control;
        QCOMPARE(QByteArray(d.name), QByteArray(control));
    }
    for (const LabelDef& d : labelDefs())
        if (d.name) under(d.name, d.parent);
    for (const RadioDef& d : radioDefs()) {
        under(d.name, d.parent);
        const auto* radio = qobject_cast<QRadioButton*>(control(*w, d.name));
        QCOMPARE(radio->text(), d.code > 0 ? kindCaption(d.code) : QString());
    }
    for (const GridDef& d : gridDefs()) under(d.name, d.parent);
    for (const ListButtonDef& d : listButtonDefs()) under(d.name, d.parent);
    for (const char* name : tabOrder()) under(name, nullptr);
    // The focus targets of the record's tables, and so of every gap of the check.
    for (const FieldDef& f : fieldDefs()) {
        QVERIFY2(isControlName(f.control), f.name);
        under(f.control, nullptr);
    }
    for (const ListDef& l : listDefs())
        for (const EntryFieldDef& f : l.fields)
            if (f.control) {
                QVERIFY2(isControlName(f.control), f.name);
                under(f.control, nullptr);
            }

    QList<QWidget*> shownWindows;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible()) shownWindows.append(t);
    QCOMPARE(shownWindows, QList<QWidget*>{w.get()});
}

void TestMainWindow::kindChoice() {
    auto w = openWindow();
    typeHere(QStringLiteral("a12"));
    QCOMPARE(value(*w, Field::ApplyNo), QStringLiteral("A12"));

    // The change application: the applicant code goes, "TA" comes, the group is required.
    click(*w, "RadioButton2");
    QVERIFY(checked(*w, "RadioButton2") && !checked(*w, "RadioButton1"));
    QVERIFY(checked(*w, "RadioButton3") && !checked(*w, "RadioButton8"));
    QCOMPARE(value(*w, Field::ApplyNo), QString());
    QCOMPARE(edit(*w, "Edit22")->text(), QString());
    QCOMPARE(edit(*w, "Edit23")->text(), QStringLiteral("TA"));
    QCOMPARE(base(*w, "Edit23"), kAqua);
    QVERIFY(!control(*w, "GroupBox5")->isEnabled());
    QVERIFY(control(*w, "GroupBox6")->isEnabled());
    QCOMPARE(w->record().KindCode(), QByteArray("2"));

    typeInto(*w, "Edit23", QStringLiteral("12345678901234"));  // stops at 14 bytes
    QCOMPARE(value(*w, Field::CertNo), QStringLiteral("TA123456789012"));

    // The approval matters show only while "申請核准" is chosen, and keep their text.
    click(*w, "RadioButton5");
    w->pages()->showPage(Page::Product);
    QVERIFY(edit(*w, "Edit11")->isVisible());
    QVERIFY(control(*w, "Label11")->isVisible());
    typeInto(*w, "Edit11", QStringLiteral("核備"));
    w->pages()->showPage(Page::Kind);
    click(*w, "RadioButton9");
    QCOMPARE(w->record().KindCode(), QByteArray("7"));
    QVERIFY(!edit(*w, "Edit11")->isVisibleTo(w.get()));
    QVERIFY(!control(*w, "Label11")->isVisibleTo(w.get()));
    QCOMPARE(value(*w, Field::ListReason), QStringLiteral("核備"));

    // Again the change application: the typed number stays.
    click(*w, "RadioButton1");
    QCOMPARE(value(*w, Field::CertNo), QString());
    QCOMPARE(edit(*w, "Edit23")->text(), QString());
    QVERIFY(base(*w, "Edit23") != kAqua);
    QVERIFY(!checked(*w, "RadioButton9"));
    QCOMPARE(w->record().KindCode(), QByteArray("1"));
    QCOMPARE(focusName(), QStringLiteral("Edit22"));
    QVERIFY(!control(*w, "GroupBox6")->isEnabled());
    click(*w, "RadioButton6");
    QCOMPARE(w->record().KindCode(), QByteArray("5"));
    QVERIFY(!checked(*w, "RadioButton8"));
    QVERIFY(shownTexts().isEmpty());
}

// A character Big5 cannot hold leaves the field as it was, and the message panel says why.
void TestMainWindow::refusedCharacter() {
    auto w = openWindow();
    w->pages()->showPage(Page::Applicant);
    typeInto(*w, "Edit1", QStringLiteral("林"));
    typeHere(QStringLiteral("堃"));
    QCOMPARE(edit(*w, "Edit1")->text(), QStringLiteral("林"));
    QCOMPARE(value(*w, Field::Company), QStringLiteral("林"));
    QVERIFY2(w->panMsg->Caption().contains(QStringLiteral("堃")), qPrintable(w->panMsg->Caption()));
    QVERIFY(shownTexts().isEmpty());
}

void TestMainWindow::typeWholeApplication() {
    auto w = openWindow();
    EntryPages* p = w->pages();
    typeHere(QStringLiteral("a1b2c"));  // the focus starts in the applicant code

    clickTab(*w, "PageControl1", QStringLiteral("二、申請人"));
    typeInto(*w, "Edit4", QStringLiteral("12345678"));
    // Tab moves between the plain edits in the page's order.
    for (const char16_t* text : {u"測試股份有限公司", u"台北市中正區許昌街", u"王大明", u"李小華",
                                 u"02-23456789", u"02-23456780", u"a@b.tw"}) {
        press(Qt::Key_Tab);
        typeHere(QString::fromUtf16(text));
    }
    QCOMPARE(focusName(), QStringLiteral("Edit8"));
    QCOMPARE(value(*w, Field::Officer), QStringLiteral("李小華"));

    // Leaving the page offers the applicant as the first factory.
    MessageService::queueAnswer(mrYes);
    clickTab(*w, "PageControl1", QStringLiteral("三、生產廠場"));
    const QList<ShownMessage> offer = shown();
    QCOMPARE(offer.size(), 1);
    QCOMPARE(offer[0].text, QStringLiteral("是否要在生產廠商新增一筆申請人基本資料(Y/N)?"));
    QCOMPARE(offer[0].type, mtWarning);
    ListGrid* factories = p->grid(ListId::Factories);
    QCOMPARE(factories->cells(0, 0), QStringLiteral("1"));
    QCOMPARE(factories->cells(2, 1), QStringLiteral("測試股份有限公司"));
    QCOMPARE(factories->gridRow(), 2);

    typeInto(*w, "Edit42", QStringLiteral("87654321"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("第二廠"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("新竹市"));
    click(*w, "SpeedButton11");
    QCOMPARE(factories->cells(0, 0), QStringLiteral("2"));
    QCOMPARE(factories->cells(3, 2), QStringLiteral("新竹市"));
    QCOMPARE(factories->gridRowCount(), 4);
    QCOMPARE(edit(*w, "Edit9")->text(), QString());

    clickTab(*w, "PageControl1", QStringLiteral("四、產品資料"));
    typeInto(*w, "Edit13", QStringLiteral("電源供應器"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("Power Supply"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("PS-100"));

    // The code field takes digits in its positions and shows them with the separators.
    typeInto(*w, "HMaskEdit4", QStringLiteral("85044010001a"));
    QCOMPARE(edit(*w, "HMaskEdit4")->text(), QStringLiteral("8504.40.10.00.1-A"));
    click(*w, "SpeedButton39");
    QCOMPARE(p->grid(ListId::ClassificationCodes)->cells(1, 1), QStringLiteral("85044010001A"));

    clickTab(*w, "PageControl2", QStringLiteral("系列型式"));
    typeInto(*w, "Edit16", QStringLiteral("PS-101"));
    click(*w, "SpeedButton30");
    typeInto(*w, "Edit16", QStringLiteral("PS-102"));
    click(*w, "SpeedButton30");

    clickTab(*w, "PageControl2", QStringLiteral("試驗報告"));
    typeInto(*w, "Edit17", QStringLiteral("sl2ab"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("r-001"));
    click(*w, "SpeedButton33");

    clickTab(*w, "PageControl2", QStringLiteral("相關證書"));
    typeInto(*w, "Edit19", QStringLiteral("2"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("emc123"));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Edit21"));
    typeHere(QStringLiteral("0900101"));
    QCOMPARE(edit(*w, "Edit21")->text(), QStringLiteral("090/01/01"));
    // Enter moves on from the date field (a valid date lets the focus go).
    press(Qt::Key_Return);
    QVERIFY(focusName() != QStringLiteral("Edit21"));
    click(*w, "SpeedButton36");
    QCOMPARE(p->grid(ListId::Certificates)->cells(3, 1), QStringLiteral("0900101"));
    QVERIFY(shownTexts().isEmpty());

    // F4 with the focus in a field saves; the name gets its ".MCN".
    typeInto(*w, "Edit20", QString());
    const QString base = dir_.filePath(QStringLiteral("ABC"));
    FileDialog::setNextFileName(base);
    press(Qt::Key_F4);
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("儲存完畢!")});
    QFile f(base + QStringLiteral(".MCN"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(cp950::decode(f.readAll()), expectedFile());
    f.close();
    IniFile history;
    QVERIFY(history.load(historyPath()));
    QCOMPARE(history.value("DATA_COUNT", "Total"), QByteArray("1"));
    QCOMPARE(history.value("APPLY_DATA1", "Regno"), QByteArray("12345678"));

    // Clear (F2), then Read (F5) brings everything back.
    press(Qt::Key_F2);
    QVERIFY(shownTexts().isEmpty());
    QCOMPARE(value(*w, Field::Company), QString());
    QCOMPARE(factories->cells(0, 0), QStringLiteral("0"));
    QCOMPARE(factories->gridRowCount(), 2);
    QCOMPARE(edit(*w, "Edit4")->text(), QString());
    QCOMPARE(p->currentPage(), Page::Product);  // Clear leaves the page shown
    QVERIFY(checked(*w, "RadioButton8"));       // and the new-application kind

    FileDialog::setNextFileName(base + QStringLiteral(".MCN"));
    press(Qt::Key_F5);
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("讀取完畢!")});
    QCOMPARE(FileDialog::takeShown().last().save, false);
    QCOMPARE(p->currentPage(), Page::Kind);
    QCOMPARE(edit(*w, "Edit1")->text(), QStringLiteral("測試股份有限公司"));
    QCOMPARE(edit(*w, "Edit22")->text(), QStringLiteral("A1B2C"));
    QCOMPARE(factories->cells(1, 2), QStringLiteral("87654321"));
    QCOMPARE(p->grid(ListId::SeriesModels)->cells(1, 2), QStringLiteral("PS-102"));
    QCOMPARE(p->grid(ListId::TestReports)->cells(2, 1), QStringLiteral("R-001"));
    QCOMPARE(p->grid(ListId::ClassificationCodes)->cells(0, 0), QStringLiteral("1"));
    QVERIFY(checked(*w, "RadioButton1") && checked(*w, "RadioButton8"));

    // Saving again gives the same bytes.
    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("again.mcn")));
    w->Save();
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("儲存完畢!")});
    QFile again(dir_.filePath(QStringLiteral("again.mcn")));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(cp950::decode(again.readAll()), expectedFile());
}

void TestMainWindow::saveNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << QStringLiteral("ABC") << QStringLiteral("ABC.MCN");
    QTest::newRow("lower case") << QStringLiteral("abc.mcn") << QStringLiteral("abc.mcn");
    QTest::newRow(".MCN inside") << QStringLiteral("A.MCN.BAK") << QStringLiteral("A.MCN.BAK");
    QTest::newRow("other extension") << QStringLiteral("A.TXT") << QStringLiteral("A.TXT.MCN");
}

void TestMainWindow::saveNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(TfmBase1::saveFileName(chosen), written);
}

void TestMainWindow::saveCancelledOrIncomplete() {
    auto w = openWindow();
    // Incomplete: the first gap's message, its page and field, and no dialog.
    press(Qt::Key_F4);
    QCOMPARE(shownTexts(), QList<QString>{QStringLiteral("公司或營業所名稱必須輸入")});
    QCOMPARE(w->pages()->currentPage(), Page::Applicant);
    QCOMPARE(focusName(), QStringLiteral("Edit1"));
    QVERIFY(FileDialog::takeShown().isEmpty());

    fillComplete(*w);
    // Cancelled in the dialog: no file, no history, no message.
    FileDialog::setNextFileName(QString());
    press(Qt::Key_F4);
    QCOMPARE(FileDialog::takeShown().size(), 1);
    QVERIFY(shownTexts().isEmpty());
    QVERIFY(!QFile::exists(historyPath()));
    QVERIFY(dir_.entryList(QDir::Files).isEmpty());

    // The dialog proposes the name chosen last.
    const QString name = dir_.filePath(QStringLiteral("X.MCN"));
    FileDialog::setNextFileName(name);
    w->Save();
    FileDialog::setNextFileName(QString());
    w->Save();
    const QList<FileDialog::Shown> proposals = FileDialog::takeShown();
    QCOMPARE(proposals.size(), 2);
    QCOMPARE(proposals[1].proposed, name);
    QVERIFY(proposals[1].save);
    QVERIFY(QFile::exists(name));
}

void TestMainWindow::fileDialogs() {
    FileDialog::setScripted(true);
    FileDialog& open = FileDialog::open();
    QCOMPARE(open.qtFilter(),
             QStringLiteral("MCN Files [*.MCN] (*.MCN *.mcn);;All Files [*.*] (*)"));
    QCOMPARE(FileDialog::initialFolder(), QDir::homePath());
    // A name without extension gets the default one; an empty answer cancels and keeps the
    // name chosen last.
    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("foo")));
    QCOMPARE(open.execute(nullptr), dir_.filePath(QStringLiteral("foo.MCN")));
    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("bar.txt")));
    QCOMPARE(open.execute(nullptr), dir_.filePath(QStringLiteral("bar.txt")));
    FileDialog::setNextFileName(QString());
    QCOMPARE(open.execute(nullptr), QString());
    QCOMPARE(open.fileName(), dir_.filePath(QStringLiteral("bar.txt")));
    QCOMPARE(FileDialog::takeShown().last().proposed, dir_.filePath(QStringLiteral("bar.txt")));
    open.setFileName(QString());
}

void TestMainWindow::clearAfterChangeClass() {
    auto w = openWindow();
    fillComplete(*w);
    w->pages()->showPage(Page::Kind);
    click(*w, "RadioButton2");
    w->pages()->showPage(Page::Product);
    press(Qt::Key_F2);
    QCOMPARE(w->record().KindCode(), QByteArray("0"));
    QVERIFY(!checked(*w, "RadioButton1") && !checked(*w, "RadioButton2"));
    // Clear leaves the enabling of the groups as it was.
    QVERIFY(control(*w, "GroupBox6")->isEnabled());
    QVERIFY(!control(*w, "GroupBox5")->isEnabled());

    fillComplete(*w);
    w->pages()->showPage(Page::Factories);
    press(Qt::Key_F4);
    // The kind gap shows its page before its two-line message; no dialog follows.
    QCOMPARE(shownTexts(),
             QList<QString>{QStringLiteral("申請類別必須輸入!\r\n(變更申請案需選擇申請種類)")});
    QCOMPARE(w->pages()->currentPage(), Page::Kind);
    QVERIFY(FileDialog::takeShown().isEmpty());
}

void TestMainWindow::historyRecallWhileTyping() {
    {
        ApplicationRecord known;
        known.setValue(Field::Regno, "12345678");
        known.setValue(Field::Company, cp950::encodeChecked(u"歷史公司"));
        known.setValue(Field::Tel, "02-999");
        QFile::remove(historyPath());
        QVERIFY(ApplicantHistory().RecordApplicant(known).ok);
    }
    MessageService::setScripted(true);
    FileDialog::setScripted(true);
    auto w = std::make_unique<TfmBase1>(QStringList{QCoreApplication::applicationFilePath()});
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    w->pages()->showPage(Page::Applicant);
    typeInto(*w, "Edit1", QStringLiteral("別家"));
    typeInto(*w, "Edit4", QStringLiteral("1234567"));
    QCOMPARE(value(*w, Field::Company), QStringLiteral("別家"));
    typeHere(QStringLiteral("8"));
    QCOMPARE(edit(*w, "Edit1")->text(), QStringLiteral("歷史公司"));
    QCOMPARE(edit(*w, "Edit6")->text(), QStringLiteral("02-999"));
    QCOMPARE(focusName(), QStringLiteral("Edit4"));
    QVERIFY(shownTexts().isEmpty());
}

void TestMainWindow::offerOnLeavingApplicantPage() {
    auto w = openWindow();
    EntryPages* p = w->pages();
    // No business number: no question.
    p->showPage(Page::Applicant);
    click(*w, "Edit1");
    p->showPage(Page::Product);
    QVERIFY(shownTexts().isEmpty());

    // No: nothing changes, and the question comes again next time.
    p->showPage(Page::Applicant);
    typeInto(*w, "Edit4", QStringLiteral(" 11112222 "));
    typeInto(*w, "Edit2", QStringLiteral("addr"));
    MessageService::queueAnswer(mrNo);
    p->showPage(Page::Kind);
    QCOMPARE(shownTexts().size(), 1);
    QCOMPARE(w->record().count(ListId::Factories), 0);

    // Yes: the trimmed number, company and address go into the trailing blank row; the
    // factory entry fields stay as typed.
    p->showPage(Page::Factories);
    typeInto(*w, "Edit9", QStringLiteral("typed"));
    p->showPage(Page::Applicant);
    click(*w, "Edit4");
    MessageService::queueAnswer(mrYes);
    clickTab(*w, "PageControl1", QStringLiteral("三、生產廠場"));
    QCOMPARE(shownTexts().size(), 1);
    QCOMPARE(w->record().entries(ListId::Factories).value(0),
             Entry({"11112222", "", "addr", "", ""}));
    QCOMPARE(edit(*w, "Edit9")->text(), QStringLiteral("typed"));

    // The number is a factory's now: no question.
    p->showPage(Page::Applicant);
    click(*w, "Edit3");
    p->showPage(Page::Kind);
    QVERIFY(shownTexts().isEmpty());

    // A check that moves the focus off the page asks too, after its own message.
    p->showPage(Page::Applicant);
    typeInto(*w, "Edit4", QStringLiteral("9"));
    typeInto(*w, "Edit1", QStringLiteral("Co"));
    typeInto(*w, "Edit5", QStringLiteral("o"));
    typeInto(*w, "Edit6", QStringLiteral("t"));
    p->editor().removeAll(ListId::Factories);
    MessageService::queueAnswer(mrNo);
    press(Qt::Key_F4);
    QCOMPARE(shownTexts(),
             (QList<QString>{QStringLiteral("生產廠場資料必須輸入!"),
                             QStringLiteral("是否要在生產廠商新增一筆申請人基本資料(Y/N)?")}));
    QCOMPARE(focusName(), QStringLiteral("Edit9"));
}

// Save and Print from a filled applicant page with an empty factory list: the gap's message,
// the factory page with the focus in 廠場名稱, then the question once; the command stays
// stopped. A real box takes the focus into its own window, and the window, not yet active again
// when the check moves the focus, reports no focus change until later: "through a box" plays
// that part.
void TestMainWindow::offerAfterCommandGap_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("throughBox");
    QTest::newRow("F4 yes, through a box") << int(Qt::Key_F4) << int(mrYes) << true;
    QTest::newRow("F4 no, through a box") << int(Qt::Key_F4) << int(mrNo) << true;
    QTest::newRow("F3 yes, through a box") << int(Qt::Key_F3) << int(mrYes) << true;
    QTest::newRow("F3 no") << int(Qt::Key_F3) << int(mrNo) << false;
}

void TestMainWindow::offerAfterCommandGap() {
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, throughBox);
    auto w = openWindow();
    w->pages()->showPage(Page::Applicant);
    typeInto(*w, "Edit4", QStringLiteral("12345678"));
    typeInto(*w, "Edit1", QStringLiteral("測試公司"));
    typeInto(*w, "Edit2", QStringLiteral("台北市"));
    typeInto(*w, "Edit5", QStringLiteral("李"));
    typeInto(*w, "Edit6", QStringLiteral("02-23431234"));
    QVERIFY(shownTexts().isEmpty());

    const QString gap = QStringLiteral("生產廠場資料必須輸入!");
    const QString offer = QStringLiteral("是否要在生產廠商新增一筆申請人基本資料(Y/N)?");
    std::unique_ptr<QWidget> box;
    if (throughBox) {
        MessageService::setOnShown([&](const ShownMessage& m) {
            if (m.text != gap || box) return;
            box = std::make_unique<QWidget>();
            auto* ok = new QPushButton(QStringLiteral("OK"), box.get());
            box->show();
            QApplication::setActiveWindow(box.get());
            ok->setFocus();
        });
    }
    MessageService::queueAnswer(mrOk);
    MessageService::queueAnswer(answer);
    press(Qt::Key(key));
    MessageService::setOnShown({});
    QCOMPARE(shownTexts(), (QList<QString>{gap, offer}));
    QCOMPARE(w->pages()->currentPage(), Page::Factories);
    QCOMPARE(w->focusWidget(), edit(*w, "Edit9"));
    // The command stopped at the gap: no dialog, no preview.
    QVERIFY(FileDialog::takeShown().isEmpty());
    QVERIFY(!w->printer()->isPreviewOpen());
    if (answer == mrYes)
        QCOMPARE(w->record().entries(ListId::Factories).toList(),
                 QList<Entry>{Entry({"12345678", cp950::encodeChecked(u"測試公司"),
                                     cp950::encodeChecked(u"台北市"), "", ""})});
    else
        QCOMPARE(w->record().count(ListId::Factories), 0);

    // The window active again: the focus arrives in 廠場名稱 and nothing more is asked.
    box.reset();
    QTest::qWait(20);  // the closed box's window leaves
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::qWait(20);
    QCOMPARE(focusName(), QStringLiteral("Edit9"));
    QVERIFY(shownTexts().isEmpty());
}

// Restored from maximised (or without a window manager), the window shows everything the
// pages place; smaller, down to a minimum that keeps the command bar whole, the work area
// scrolls and every field can still be reached.
void TestMainWindow::restoredWindow() {
    auto w = openWindow();
    QVERIFY(w->isMaximized());
    const QSize normal = w->normalSize();
    // The page control's 8,8 + 777 x 481 and 8 pixels beyond, inside the work area's frame;
    // the command bar on one row, the title strip.
    QCOMPARE(normal, QSize(8 + 777 + 8 + 2 * 4, 26 + 22 + 8 + 481 + 8 + 2 * 4));
    w->showNormal();
    QTRY_COMPARE(w->size(), normal);
    QScrollArea* area = w->workArea();
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() &&
                !area->verticalScrollBar()->isVisible());
    QWidget* pc = control(*w, "PageControl1");
    const QRect shown(pc->mapTo(area->viewport(), QPoint(0, 0)), pc->size());
    QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(QString::number(shown.y())));
    QCOMPARE(shown.topLeft(), QPoint(8, 8));
    QCOMPARE(w->NAV->height(), 26);

    // As small as it goes: the six command buttons on one row, scroll bars on the work area.
    w->resize(200, 198);
    QTRY_COMPARE(w->size(), w->minimumWindowSize());
    QVERIFY(w->width() < normal.width() && w->height() < normal.height());
    QTRY_COMPARE(w->NAV->height(), 26);
    for (int i = 0; i < kCommandCount; ++i) {
        QToolButton* b = w->commandButton(static_cast<Command>(i));
        QCOMPARE(b->y(), 0);
        QVERIFY(b->geometry().right() < w->NAV->width());
    }
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible() && area->verticalScrollBar()->isVisible());
    // A field at the far corner comes into view when it takes the focus.
    w->pages()->showPage(Page::Factories);
    edit(*w, "Edit10")->setFocus();
    QLineEdit* far = edit(*w, "Edit10");
    const QRect farShown(far->mapTo(area->viewport(), QPoint(0, 0)), far->size());
    QVERIFY2(area->viewport()->rect().contains(farShown.topLeft()) &&
                 area->viewport()->rect().contains(farShown.bottomLeft()),
             qPrintable(QStringLiteral("%1,%2").arg(farShown.x()).arg(farShown.y())));
    // One pixel short of the normal size in either direction scrolls that way.
    w->resize(normal.width() - 1, normal.height());
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    w->resize(normal.width(), normal.height() - 1);
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
}

// A read checks the class and kind buttons of the stored kind as clicks would, and when it
// moves the focus off the applicant page the offer comes before "讀取完畢!".
void TestMainWindow::readReactsLikeClicks() {
    ApplicationRecord stored;
    stored.ChooseChangeClass();
    stored.setKindChecked(4, true);
    stored.setValue(Field::CertNo, "TA123456789012");
    stored.setValue(Field::Regno, "55556666");
    stored.setValue(Field::ListReason, cp950::encodeChecked(u"核備"));
    const QString file = dir_.filePath(QStringLiteral("kind4.MCN"));
    QVERIFY(WriteApplicationFile(stored, file).ok());

    auto w = openWindow();
    w->pages()->showPage(Page::Applicant);
    click(*w, "Edit3");
    FileDialog::setNextFileName(file);
    MessageService::queueAnswer(mrNo);
    press(Qt::Key_F5);
    QCOMPARE(shownTexts(),
             (QList<QString>{QStringLiteral("是否要在生產廠商新增一筆申請人基本資料(Y/N)?"),
                             QStringLiteral("讀取完畢!")}));
    QCOMPARE(w->pages()->currentPage(), Page::Kind);
    QVERIFY(checked(*w, "RadioButton2") && checked(*w, "RadioButton5"));
    QVERIFY(!checked(*w, "RadioButton1") && !checked(*w, "RadioButton8"));
    QVERIFY(control(*w, "GroupBox6")->isEnabled());
    QVERIFY(!control(*w, "GroupBox5")->isEnabled());
    QCOMPARE(base(*w, "Edit23"), kAqua);
    QCOMPARE(edit(*w, "Edit23")->text(), QStringLiteral("TA123456789012"));
    QCOMPARE(edit(*w, "Edit11")->text(), QStringLiteral("核備"));
    w->pages()->showPage(Page::Product);
    QVERIFY(edit(*w, "Edit11")->isVisible());
}

void TestMainWindow::readRefused() {
    auto w = openWindow();
    typeHere(QStringLiteral("kept"));
    // A name that does not exist is accepted by the dialog; the reader refuses it.
    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("missing.MCN")));
    press(Qt::Key_F5);
    const QList<ShownMessage> m = shown();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].text, QStringLiteral("無法讀取!資料版本不符."));
    QVERIFY(m[0].beeped);
    QCOMPARE(value(*w, Field::ApplyNo), QStringLiteral("KEPT"));

    // A count that is not a number: the standard error box, the program goes on.
    QFile bad(dir_.filePath(QStringLiteral("bad.MCN")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("[VERSION]\r\nVer=1.0\r\n[FACTORY_DATA]\r\nCount=x\r\n");
    bad.close();
    FileDialog::setNextFileName(bad.fileName());
    press(Qt::Key_F5);
    const QList<QString> texts = shownTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(QStringLiteral("'x' is not a valid integer value")),
             qPrintable(texts[0]));
    QVERIFY(w->isVisible());

    // Cancelled: nothing happens.
    FileDialog::setNextFileName(QString());
    press(Qt::Key_F5);
    QVERIFY(shownTexts().isEmpty());
}

void TestMainWindow::helpWindow() {
    auto w = openWindow();
    TAboutBox1* about = w->aboutBox();
    QCOMPARE(about->windowTitle(), QStringLiteral("免驗申請案件資料登錄程式操作說明"));
    QCOMPARE(about->size(), QSize(513, 499));
    const QStringList lines = about->text()->toPlainText().split(u'\n');
    QCOMPARE(lines.value(2), QStringLiteral("     歡迎使用Dravonel商品型式認可案件申請"));
    QCOMPARE(lines.value(6), QStringLiteral("     https://www.example.gov.tw/   下載最新版本"));
    QCOMPARE(lines.value(8), QStringLiteral("     目前版本為  1.0 版"));
    // The spoken lines and those on the keys of the lists and the pages.
    QCOMPARE(lines.size(), 99 + TAboutBox1::keyLines().size());
    QCOMPARE(lines.last(), QStringLiteral(" "));

    // F1 opens it modally; the command keys do nothing while it is open; "離開" closes it.
    bool wasOpen = false;
    QTimer::singleShot(0, this, [&] {
        wasOpen = about->isVisible() && QApplication::activeModalWidget() == about;
        w->record().setValue(Field::ApplyNo, "X");
        QTest::keyClick(about, Qt::Key_F2);  // Clear would empty the applicant code
        QTest::mouseClick(about->leaveButton(), Qt::LeftButton);
    });
    press(Qt::Key_F1);
    QVERIFY(wasOpen);
    QVERIFY(!about->isVisible());
    QCOMPARE(w->record().value(Field::ApplyNo), QByteArray("X"));
}

void TestMainWindow::closeRecordsApplicant() {
    {
        auto w = openWindow();
        press(Qt::Key_F12);
        QVERIFY(!w->isVisible());
    }
    IniFile history;
    QVERIFY(history.load(historyPath()));
    QCOMPARE(history.value("DATA_COUNT", "Total"), QByteArray("1"));
    QVERIFY(history.contains("APPLY_DATA1", "Regno"));
    QCOMPARE(history.value("APPLY_DATA1", "Company"), QByteArray());
}

void TestMainWindow::printOpensPreview() {
    auto w = openWindow();
    fillComplete(*w);
    // Print waits while the preview is open; the window stays usable meanwhile, and a second
    // F3 only brings the preview to the front.
    bool open = false, second = false;
    QTimer::singleShot(0, this, [&] {
        open = w->printer()->isPreviewOpen();
        const auto* preview = w->printer()->preview();
        press(Qt::Key_F3);
        second = w->printer()->isPreviewOpen() && w->printer()->preview() == preview;
        typeInto(*w, "Edit15", QStringLiteral("X"));
        w->printer()->closePreview();
    });
    press(Qt::Key_F3);
    QVERIFY(open);
    QVERIFY(second);
    QVERIFY(!w->printer()->isPreviewOpen());
    QCOMPARE(value(*w, Field::Type), QStringLiteral("T-1X"));
    QVERIFY(shownTexts().isEmpty());
}

// The preview's PDF save proposes the application file's name with ".pdf" ("TWMCN000.pdf" for
// a record never saved) in the folder last used, and writes the chosen file.
// A folder name typed into the open dialog opens that folder; a file name without extension
// still gets the default one.
void TestMainWindow::typedFolderOpens() {
    QVERIFY(dir_.mkdir(QStringLiteral("sub")));
    PlatformFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("MCN"));
    dlg.setDirectory(dir_.path());
    dlg.show();
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(QStringLiteral("sub"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(dlg.isVisible());
    QCOMPARE(QDir(dlg.directory()).canonicalPath(),
             QDir(dir_.filePath(QStringLiteral("sub"))).canonicalPath());
    edit->setText(QStringLiteral("TWMCN000"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QFileInfo(dlg.selectedFiles().value(0)).fileName(), QStringLiteral("TWMCN000.MCN"));
}

void TestMainWindow::pdfProposal() {
    auto w = openWindow();
    fillComplete(*w);
    QDir(dir_.path()).mkdir(QStringLiteral("pdfs"));
    const QString pdfs = dir_.filePath(QStringLiteral("pdfs"));
    // Prints, saves the preview as the name given (empty: cancelled), returns the proposal.
    auto savePdf = [&](const QString& name) {
        QString proposed;
        QTimer::singleShot(0, this, [&] {
            FileDialog::takeShown();
            FileDialog::setNextFileName(name);
            for (QAction* a : w->printer()->preview()->findChildren<QAction*>())
                if (a->text() == QStringLiteral("存成 PDF")) a->trigger();
            const QList<FileDialog::Shown> s = FileDialog::takeShown();
            if (s.size() == 1) proposed = s[0].proposed;
            w->printer()->closePreview();
        });
        w->Print();
        return proposed;
    };
    QCOMPARE(savePdf(QString()),
             QDir(FileDialog::lastFolder()).filePath(QStringLiteral("TWMCN000.pdf")));

    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("ABC")));
    w->Save();
    QCOMPARE(savePdf(QDir(pdfs).filePath(QStringLiteral("first"))),
             dir_.filePath(QStringLiteral("ABC.pdf")));
    QVERIFY(QFile::exists(QDir(pdfs).filePath(QStringLiteral("first.pdf"))));
    // The folder last used is now the PDF's.
    QCOMPARE(savePdf(QString()), QDir(pdfs).filePath(QStringLiteral("ABC.pdf")));

    // A file read is the application file too; after Clear the record is a new one.
    FileDialog::setNextFileName(dir_.filePath(QStringLiteral("ABC.MCN")));
    w->Read();
    QCOMPARE(w->pdfProposal(), dir_.filePath(QStringLiteral("ABC.pdf")));
    w->Clear();
    QCOMPARE(w->pdfProposal(), dir_.filePath(QStringLiteral("TWMCN000.pdf")));
    shownTexts();
}

// With an upper-case R at the end of the eighth parameter the navigator shows its six
// buttons; F12 is then the navigator's close, and the applicant is recorded once.
void TestMainWindow::readOnlyMode() {
    MessageService::setScripted(true);
    FileDialog::setScripted(true);
    QFile::remove(historyPath());
    QStringList params{QCoreApplication::applicationFilePath()};
    for (int i = 1; i < 8; ++i) params << QString();
    params << QStringLiteral("R");
    {
        TfmBase1 w(params);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.readOnlyMode());
        for (TButtonID id : {tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext, tbbCancel, tbbClose})
            QVERIFY(w.NAV->GetButton(id)->isVisible());
        QVERIFY(w.commandButton(Command::Exit)->isVisible());
        // The styled code field shows the display style; the plain required edits stay aqua.
        QVERIFY(base(w, "HMaskEdit4") != kAqua);
        QCOMPARE(base(w, "Edit4"), kAqua);
        // Bound to data, a page first shown while query entry is on: its controls that take
        // part in the query show the query style, as those built before did.
        auto* queried = new QueryEdit(w.pages()->control(pageName(Page::Factories)));
        w.NAV->setDataTarget(std::make_unique<FakeNavTarget>());
        w.NAV->ClickButton(tbbEnterQuery);
        w.pages()->showPage(Page::Factories);
        QCOMPARE(queried->StyleLink()->ControlType(), ctInQuery);
        w.NAV->ClickButton(tbbCancel);
        QCOMPARE(queried->StyleLink()->ControlType(), ctDisplay);
        w.NAV->setDataTarget(nullptr);
        w.pages()->showPage(Page::Kind);
        // The disabled navigator buttons leave F2 and F5 to the window's own commands.
        w.record().setValue(Field::ApplyNo, "X");
        press(Qt::Key_F2);
        QCOMPARE(w.record().value(Field::ApplyNo), QByteArray());
        press(Qt::Key_F12);
        QVERIFY(!w.isVisible());
        QVERIFY(shownTexts().isEmpty());
    }
    IniFile history;
    QVERIFY(history.load(historyPath()));
    QCOMPARE(history.value("DATA_COUNT", "Total"), QByteArray("1"));
}

void TestMainWindow::saveFailure() {
    auto w = openWindow();
    fillComplete(*w);
    // A folder that is a file: the write fails with the standard error box, the applicant
    // is already in the history, and the program goes on.
    QFile blocker(dir_.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString name = dir_.filePath(QStringLiteral("file/A.MCN"));
    FileDialog::setNextFileName(name);
    press(Qt::Key_F4);
    const QList<ShownMessage> m = shown();
    QCOMPARE(m.size(), 1);
    QVERIFY2(m[0].text.startsWith(QStringLiteral("Unable to write to")), qPrintable(m[0].text));
    QCOMPARE(m[0].type, mtError);
    // Why, in the message panel.
    QCOMPARE(w->panMsg->Caption(), u"資料夾不存在"_qs);
    QVERIFY(QFile::exists(historyPath()));
    QVERIFY(w->isVisible());
}

// With RPT_SCREENSHOT_DIR set, each page is saved as a PNG to be looked at.
void TestMainWindow::screenshots() {
    const QString out = qEnvironmentVariable("RPT_SCREENSHOT_DIR");
    if (out.isEmpty()) QSKIP("RPT_SCREENSHOT_DIR not set");
    auto w = openWindow();
    w->resize(1024, 700);
    fillComplete(*w);
    shownTexts();
    struct Shot {
        Page page;
        ProductTab tab;
        const char* file;
    };
    const Shot shots[] = {
        {Page::Kind, ProductTab::Codes, "page1_kind.png"},
        {Page::Applicant, ProductTab::Codes, "page2_applicant.png"},
        {Page::Factories, ProductTab::Codes, "page3_factories.png"},
        {Page::Product, ProductTab::Codes, "page4_codes.png"},
        {Page::Product, ProductTab::SeriesModels, "page4_series.png"},
        {Page::Product, ProductTab::TestReports, "page4_reports.png"},
        {Page::Product, ProductTab::Certificates, "page4_certificates.png"},
    };
    for (const Shot& s : shots) {
        w->pages()->showPage(s.page);
        w->pages()->showTab(s.tab);
        QTest::qWait(20);
        QVERIFY(w->grab().save(QDir(out).filePath(QLatin1String(s.file))));
    }
    w->pages()->showPage(Page::Kind);
    click(*w, "RadioButton2");
    click(*w, "RadioButton5");
    QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("page1_change.png"))));
    w->pages()->showPage(Page::Product);
    QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("page4_approval.png"))));
    w->aboutBox()->show();
    QTest::qWait(20);
    QVERIFY(w->aboutBox()->grab().save(QDir(out).filePath(QStringLiteral("about.png"))));
    w->aboutBox()->hide();
}

QTEST_MAIN(TestMainWindow)
#include "test_MainWindow.moc"
