/*
 * Checks which gap CheckComplete reports first when a record lacks something, and where it sends
 * the user to fill it. A table row carries a function that damages a record; firstGap fills a
 * complete record, applies that function and compares the reported gap with the row. Because the
 * starting record passes, a reported gap comes from the row's own change. Two further tests cover
 * a record with nothing filled in and the side effects of the check itself.
 */
#include "app/core/CompletenessCheck.h"

#include <QTest>

#include <functional>

using namespace rpt;

using Change = std::function<void(ApplicationRecord&)>;
// A table column travels through QVariant, so the function type has to be known to Qt's type
// system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Change)

namespace {

// A record that passes every check: kind 1, all required fields and one entry per list.
void fillComplete(ApplicationRecord& r) {
    r.ChooseNewClass();
    r.setValue(Field::Company, "Corvane");
    r.setValue(Field::Address, "Taipei");
    r.setValue(Field::Regno, "12345678");
    r.setValue(Field::Officer, "Lin");
    r.setValue(Field::Tel, "02-1234");
    r.setValue(Field::CName, "Meter");
    r.setValue(Field::Type, "M-1");
    auto f = r.AppendEntry(ListId::Factories);
    f[FactoryName] = "Plant";
    f[FactoryAddress] = "Hsinchu";
    r.AppendEntry(ListId::ClassificationCodes)[0] = "90283010001A";
}

// The field is captured by value because the returned function runs later, in firstGap, long after
// this call has ended.
Change clear(Field f) {
    return [f](ApplicationRecord& r) { r.setValue(f, QByteArray()); };
}

// CertNo is set last on purpose: ChooseChangeClass writes TA into an empty number, so setting it
// earlier would turn the empty number of the kind 7 row into TA.
Change changeKind(int code, const QByteArray& certNo) {
    return [code, certNo](ApplicationRecord& r) {
        r.ChooseChangeClass();
        r.setKindChecked(code, true);
        r.setValue(Field::CertNo, certNo);
    };
}

}  // namespace

class TestChecksComplete : public QObject {
    Q_OBJECT
private slots:
    void firstGap_data();
    void firstGap();
    void emptyRecordAsksForCompany();
    void changesOnlyKind();
};

void TestChecksComplete::firstGap_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("message");  // empty: the record passes
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QByteArray>("focus");
    QTest::addColumn<bool>("pageFirst");

    // The enums go into the table as plain ints, which need no type registration of their own.
    const int info = int(MessageKind::Information), err = int(MessageKind::Error);
    const int app = int(Page::Applicant), prod = int(Page::Product), kindPage = int(Page::Kind);
    const int none = int(ProductTab::None);
    const QString ok;

    // In rows that pass, the columns after the message are fillers, since firstGap returns before
    // it reads them.
    QTest::newRow("complete") << Change([](ApplicationRecord&) {}) << ok << 0 << 0 << 0
                              << QByteArray() << false;
    // A single blank counts as a company name here, so this check is looser than the entry checks,
    // where blanks count as missing.
    QTest::newRow("company of one blank")
        << Change([](ApplicationRecord& r) { r.setValue(Field::Company, " "); }) << ok << 0 << 0
        << 0 << QByteArray() << false;
    // Emptying these fields explicitly keeps the row meaningful even if fillComplete starts to set
    // them.
    QTest::newRow("optional fields empty") << Change([](ApplicationRecord& r) {
        for (Field f : {Field::EName, Field::ListReason, Field::Name, Field::Fax, Field::Email})
            r.setValue(f, QByteArray());
    }) << ok << 0 << 0 << 0 << QByteArray() << false;
    // The address comes before the business number, the number before the contact.
    QTest::newRow("address and regno") << Change([](ApplicationRecord& r) {
        // Both fields are missing and the address is the one reported, although it is emptied
        // second: the order comes from the check, not from the changes.
        r.setValue(Field::Regno, QByteArray());
        r.setValue(Field::Address, QByteArray());
    }) << u"地址必須輸入"_qs << info << app
                                       << none << QByteArray("Edit2") << false;
    QTest::newRow("regno and officer") << Change([](ApplicationRecord& r) {
        r.setValue(Field::Regno, QByteArray());
        r.setValue(Field::Officer, QByteArray());
    }) << u"統一編號必須輸入"_qs << info
                                       << app << none << QByteArray("Edit4") << false;
    QTest::newRow("officer") << clear(Field::Officer) << u"聯絡人必須輸入"_qs << info << app << none
                             << QByteArray("Edit5") << false;
    QTest::newRow("tel") << clear(Field::Tel) << u"電話號碼必須輸入"_qs << info << app << none
                         << QByteArray("Edit6") << false;
    // With both gaps present the factory list is reported, so it is looked at before the product
    // fields.
    QTest::newRow("no factory and no cname") << Change([](ApplicationRecord& r) {
        r.clearList(ListId::Factories);
        r.setValue(Field::CName, QByteArray());
    }) << u"生產廠場資料必須輸入!"_qs << info << int(Page::Factories)
                                             << none << QByteArray("Edit9") << false;
    QTest::newRow("cname") << clear(Field::CName) << u"產品中文名稱必須輸入"_qs << info << prod
                           << none << QByteArray("Edit13") << false;
    QTest::newRow("type") << clear(Field::Type) << u"產品型式必須輸入"_qs << info << prod << none
                          << QByteArray("Edit15") << false;
    // The missing code is reported ahead of the missing kind, and the gap also names the tab that
    // holds the codes.
    QTest::newRow("no code and no kind") << Change([](ApplicationRecord& r) {
        r.clearList(ListId::ClassificationCodes);
        r.setKindChecked(1, false);
    }) << u"至少輸入一項商品分類號列!"_qs << info
                                         << prod << int(ProductTab::Codes)
                                         << QByteArray("HMaskEdit4") << false;
    // This row alone expects the page to be shown before the message, and it names no control to
    // focus.
    QTest::newRow("no kind") << Change([](ApplicationRecord& r) { r.setKindChecked(1, false); })
                             << u"申請類別必須輸入!\r\n(變更申請案需選擇申請種類)"_qs << info
                             << kindPage << none << QByteArray() << true;

    const QString certWrong = u"證書號碼輸入錯誤!"_qs;
    const QByteArray edit23("Edit23");
    // Kinds 2, 3 and 4 need a full certificate number, and a wrong one is an error rather than an
    // information. The bare TA that ChooseChangeClass fills in is not enough.
    QTest::newRow("kind 2 with TA only")
        << changeKind(2, "TA") << certWrong << err << kindPage << none << edit23 << false;
    // TA plus 11 digits makes 13 bytes, one short of the 14 accepted further down. The next two
    // rows have the right length but the wrong prefix, so the TA is compared with case.
    QTest::newRow("kind 3 with 13 bytes") << changeKind(3, "TA12345678901") << certWrong << err
                                          << kindPage << none << edit23 << false;
    QTest::newRow("kind 3 with TB") << changeKind(3, "TB123456789012") << certWrong << err
                                    << kindPage << none << edit23 << false;
    QTest::newRow("kind 4 lower ta") << changeKind(4, "ta123456789012") << certWrong << err
                                     << kindPage << none << edit23 << false;
    QTest::newRow("kind 3 with 14 bytes")
        << changeKind(3, "TA123456789012") << ok << 0 << 0 << 0 << QByteArray() << false;
    // Kind 7 passes with no number at all, and kind 5 below passes even with XX, so the number
    // rule does not reach them.
    QTest::newRow("kind 7 without number")
        << changeKind(7, QByteArray()) << ok << 0 << 0 << 0 << QByteArray() << false;
    QTest::newRow("kind 5 ignores number") << Change([](ApplicationRecord& r) {
        r.setKindChecked(5, true);
        r.setValue(Field::CertNo, "XX");
    }) << ok << 0 << 0 << 0 << QByteArray() << false;
}

void TestChecksComplete::firstGap() {
    QFETCH(Change, change);
    QFETCH(QString, message);
    ApplicationRecord r;
    fillComplete(r);
    change(r);
    const std::optional<Gap> gap = CheckComplete(r);
    if (message.isEmpty()) {
        QVERIFY2(!gap, gap ? qPrintable(gap->message) : "");
        return;
    }
    // The test must stop here when there is no gap, because the lines below read through the
    // optional.
    QVERIFY(gap);
    QCOMPARE(gap->message, message);
    // QTEST needs the same type as the column, hence the casts to int.
    QTEST(int(gap->kind), "kind");
    QTEST(int(gap->page), "page");
    QTEST(int(gap->tab), "tab");
    QTEST(QByteArray(gap->focusControl), "focus");
    QTEST(gap->pageBeforeMessage, "pageFirst");
}

// Everything is missing here, so the result shows which requirement stands first of all: the
// company, ahead of the address.
void TestChecksComplete::emptyRecordAsksForCompany() {
    ApplicationRecord r;
    const std::optional<Gap> gap = CheckComplete(r);
    QVERIFY(gap);
    QCOMPARE(gap->message, u"公司或營業所名稱必須輸入"_qs);
    QCOMPARE(gap->page, Page::Applicant);
    QCOMPARE(QByteArray(gap->focusControl), QByteArray("Edit1"));
    QCOMPARE(gap->kind, MessageKind::Information);
}

void TestChecksComplete::changesOnlyKind() {
    ApplicationRecord r;
    fillComplete(r);
    r.setValue(Field::CertNo, "  ");
    // The flags are switched from 1 to 7 with the raw setter, and the blank CertNo is harmless
    // because kind 7 asks for no number.
    r.setKindCheckedRaw(1, false);
    r.setKindCheckedRaw(7, true);
    int changes = 0;
    // The counters are connected after the setup, so they count just the signals sent during
    // CheckComplete.
    connect(&r, &ApplicationRecord::fieldChanged, this, [&] { ++changes; });
    connect(&r, &ApplicationRecord::listChanged, this, [&] { ++changes; });
    QVERIFY(!CheckComplete(r));
    // After the check kind() has to match the flags set above, while the two blanks stay untrimmed
    // and neither signal has been sent.
    QCOMPARE(r.kind(), QByteArray("7"));
    QCOMPARE(r.value(Field::CertNo), QByteArray("  "));
    QCOMPARE(changes, 0);
}

QTEST_GUILESS_MAIN(TestChecksComplete)
#include "test_ChecksComplete.moc"
