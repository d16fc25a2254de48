/*
 * Checks the rules an entry must meet before it joins one of the record's lists, the digit rule
 * for classification codes, and the left padding of text. CheckEntry gets the list's id, the typed
 * fields and the entries already there, and returns either nothing or a problem with its message,
 * severity, fields to clear and field to focus. CheckCodeDigits reports its problem in the same
 * type but adds the page and tab. The three functions are tested apart, each by a table of rows
 * and a slot that compares one row.
 */
#include "app/core/EntryCheck.h"
#include "app/core/RecordTables.h"

#include <QTest>

using namespace rpt;

// ListId is used as a table column, so it has to be registered with Qt's type system, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(rpt::ListId)

class TestChecksEntry : public QObject {
    Q_OBJECT
private slots:
    void checkEntry_data();
    void checkEntry();
    void codeDigits_data();
    void codeDigits();
    void padBlank_data();
    void padBlank();
};

void TestChecksEntry::checkEntry_data() {
    QTest::addColumn<ListId>("list");
    QTest::addColumn<Entry>("fields");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<int>("kind");
    // Holds the indexes of the fields to be emptied after the message; an empty list leaves the
    // typed text alone.
    QTest::addColumn<QList<int>>("cleared");
    // Index of the field that gets the focus, or -1 when the problem names none.
    QTest::addColumn<int>("focus");

    const int info = int(MessageKind::Information), err = int(MessageKind::Error);
    const QString ok;
    const QList<Entry> none;

    // Factories: the business number is optional, name before address.
    QTest::newRow("factory without regno") << ListId::Factories << Entry{"", "Plant", "Hsinchu"}
                                           << none << ok << 0 << QList<int>{} << -1;
    // Two blanks count as no name. The address is missing as well, but the name is reported
    // because it is looked at first.
    QTest::newRow("factory name blank") << ListId::Factories << Entry{"1", "  ", ""} << none
                                        << u"請輸入生產廠場名稱"_qs << info << QList<int>{} << -1;
    // The entry holds two values, so the address is absent rather than blank, and the check must
    // cope with an entry shorter than the list's field count.
    QTest::newRow("factory address missing") << ListId::Factories << Entry{"1", "Plant"} << none
                                             << u"請輸入廠址"_qs << info << QList<int>{} << -1;

    const QList<Entry> series{{"A-1"}, {"A-2"}};
    QTest::newRow("series empty") << ListId::SeriesModels << Entry{""} << series
                                  << u"請輸入系列型式"_qs << info << QList<int>{} << -1;
    // Modify without changing the text finds the entry itself.
    QTest::newRow("series duplicate trimmed")
        << ListId::SeriesModels << Entry{" A-2 "} << series << u"此系列型號已存在,請重新輸入!"_qs
        << err << QList<int>{0} << -1;
    // Duplicates are compared with case, so a-2 may stand beside A-2.
    QTest::newRow("series differs in case")
        << ListId::SeriesModels << Entry{"a-2"} << series << ok << 0 << QList<int>{} << -1;

    const QList<Entry> reports{{"LAB1", "R1"}};
    QTest::newRow("report lab empty") << ListId::TestReports << Entry{" ", "R2"} << reports
                                      << u"請輸入認可試驗室編號"_qs << info << QList<int>{} << -1;
    QTest::newRow("report number empty") << ListId::TestReports << Entry{"LAB1", ""} << reports
                                         << u"請輸入試驗報告編號"_qs << info << QList<int>{} << -1;
    // A report is a duplicate only if both laboratory and number match; sharing LAB1 alone is
    // accepted.
    QTest::newRow("same lab, other report")
        << ListId::TestReports << Entry{"LAB1", "R2"} << reports << ok << 0 << QList<int>{} << -1;
    // Both fields are trimmed before the comparison, so "LAB1 " and " R1" meet the stored LAB1 and
    // R1. Both are then to be cleared, where a series duplicate clears its single field.
    QTest::newRow("report duplicate")
        << ListId::TestReports << Entry{"LAB1 ", " R1"} << reports
        << u"此試驗報告已存在,請重新輸入!"_qs << err << QList<int>{0, 1} << -1;

    const QString kindWrong = u"請輸入正確證書種類!"_qs,
                  dateWrong = u"證書登錄日期輸入格式錯誤!請參考輔助說明"_qs;
    auto cert = [](const char* kind, const char* number, const char* date) {
        return Entry{kind, number, date};
    };
    // Kind and number are both empty, and the kind is reported first.
    QTest::newRow("cert kind empty") << ListId::Certificates << cert("", "", "") << none
                                     << u"請輸入證書類別"_qs << info << QList<int>{} << -1;
    // The accepted kinds are tested at their edges: 0 and 5 pass, and so does a hyphen, while 6
    // and the letter A are refused.
    QTest::newRow("cert kind 0") << ListId::Certificates << cert("0", "N1", "") << none << ok << 0
                                 << QList<int>{} << -1;
    QTest::newRow("cert kind 5") << ListId::Certificates << cert("5", "N1", "") << none << ok << 0
                                 << QList<int>{} << -1;
    QTest::newRow("cert kind hyphen")
        << ListId::Certificates << cert("-", "N1", "") << none << ok << 0 << QList<int>{} << -1;
    // The number is empty too, yet the message is about the kind, so the range of the kind is
    // tested before the number is asked for. The focus goes back to the kind and nothing is
    // cleared.
    QTest::newRow("cert kind 6") << ListId::Certificates << cert("6", "", "") << none << kindWrong
                                 << err << QList<int>{} << int(CertKind);
    QTest::newRow("cert kind letter") << ListId::Certificates << cert("A", "N1", "") << none
                                      << kindWrong << err << QList<int>{} << int(CertKind);
    // A Big5 lead byte is above every digit.
    QTest::newRow("cert kind big5") << ListId::Certificates << cert("\xA4", "N1", "") << none
                                    << kindWrong << err << QList<int>{} << int(CertKind);
    QTest::newRow("cert number empty") << ListId::Certificates << cert("1", " ", "") << none
                                       << u"請輸入證書號碼"_qs << info << QList<int>{} << -1;
    // The date is seven characters without separators: three for the year, two for the month, two
    // for the day.
    QTest::newRow("cert date 090/01/01") << ListId::Certificates << cert("1", "N1", "0900101")
                                         << none << ok << 0 << QList<int>{} << -1;
    // Six characters pass, so a year below 100 can be given without its leading zero.
    QTest::newRow("cert date first year digit left out")
        << ListId::Certificates << cert("1", "N1", "900101") << none << ok << 0 << QList<int>{}
        << -1;
    // A blank inside the date is refused: "0 00101" lacks the second year digit, and the row below
    // lacks the last digit of the day.
    QTest::newRow("cert date middle year digit left out")
        << ListId::Certificates << cert("1", "N1", "0 00101") << none << dateWrong << err
        << QList<int>{} << -1;
    QTest::newRow("cert date last day digit left out")
        << ListId::Certificates << cert("1", "N1", "090010 ") << none << dateWrong << err
        << QList<int>{} << -1;
    // Seven blanks count as no date, which is allowed just like the empty string in the rows
    // above.
    QTest::newRow("cert date only blanks") << ListId::Certificates << cert("1", "N1", "       ")
                                           << none << ok << 0 << QList<int>{} << -1;
    // The calendar is the date edit's business, not this check's.
    QTest::newRow("cert date month 13") << ListId::Certificates << cert("1", "N1", "0901301")
                                        << none << ok << 0 << QList<int>{} << -1;

    QTest::newRow("code empty") << ListId::ClassificationCodes << Entry{"   "} << none
                                << u"商品分類號列必須輸入"_qs << info << QList<int>{} << -1;
    // Four digits are enough here; the positions of a code are judged by CheckCodeDigits instead.
    QTest::newRow("code given") << ListId::ClassificationCodes << Entry{"1234"} << none << ok << 0
                                << QList<int>{} << -1;
}

void TestChecksEntry::checkEntry() {
    QFETCH(ListId, list);
    QFETCH(Entry, fields);
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, message);
    // The list is built with the field count from its definition, so the stored entries have the
    // width that belongs to this list id.
    const std::optional<EntryProblem> p =
        CheckEntry(list, fields, EntryList::fromList(int(listDef(list).fields.size()), entries));
    if (message.isEmpty()) {
        QVERIFY2(!p, p ? qPrintable(p->message) : "");
        return;
    }
    QVERIFY(p);
    QCOMPARE(p->message, message);
    QTEST(int(p->kind), "kind");
    QTEST(p->clearFields, "cleared");
    QTEST(p->focusField, "focus");
    // An entry problem names no page, in contrast to the one from CheckCodeDigits.
    QVERIFY(!p->page);
}

void TestChecksEntry::codeDigits_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first eight positions") << QByteArray("90283010") << true;
    // This text has a blank in the fifth position but is nine characters long, and it passes. The
    // ten-character "9028 01000" below has its blank in the same place and is refused, so the
    // digit rule shows from ten characters on.
    QTest::newRow("nine with a gap") << QByteArray("9028 3010") << true;
    QTest::newRow("full code") << QByteArray("90283010001A") << true;
    QTest::newRow("ten digits") << QByteArray("9028301000") << true;
    QTest::newRow("fifth position left out") << QByteArray("9028 01000") << false;
    QTest::newRow("first position left out") << QByteArray(" 028301000") << false;
    // The tenth position must still be a digit. In the full code above, the letter stands in the
    // twelfth, where it is accepted.
    QTest::newRow("letter in the tenth") << QByteArray("902830100A") << false;
    // The first ten are digits, so the blank in the eleventh position does no harm.
    QTest::newRow("gap only after ten") << QByteArray("9028301000 A") << true;
}

void TestChecksEntry::codeDigits() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    const std::optional<EntryProblem> p = CheckCodeDigits(text);
    // The result is empty when the code is accepted, so its negation is compared with the column.
    QCOMPARE(!p, accepted);
    if (p) {
        QCOMPARE(p->message, u"商品分類號列輸入錯誤!"_qs);
        QCOMPARE(p->kind, MessageKind::Error);
        // The expected page is wrapped in an optional because QCOMPARE wants both sides to have
        // the same type.
        QCOMPARE(p->page, std::optional<Page>(Page::Product));
        QCOMPARE(p->tab, ProductTab::Codes);
        QCOMPARE(p->focusField, 0);
    }
}

void TestChecksEntry::padBlank_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("padded");
    QTest::newRow("empty") << QByteArray() << 3 << QByteArray("   ");
    // Blanks go in front, which lines the text up on the right: "1." is two bytes, so width 3 adds
    // one blank.
    QTest::newRow("short") << QByteArray("1.") << 3 << QByteArray(" 1.");
    QTest::newRow("exact") << QByteArray("12.") << 3 << QByteArray("12.");
    QTest::newRow("longer never cut") << QByteArray("123.") << 3 << QByteArray("123.");
    // A Chinese character counts its two Big5 bytes.
    QTest::newRow("big5") << QByteArray("\xA4\x40") << 3 << QByteArray(" \xA4\x40");
}

void TestChecksEntry::padBlank() {
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QTEST(PadBlank(text, width), "padded");
}

// These tests need no window, so the main function sets up a core application without a GUI. The
// moc file is included below because the class with Q_OBJECT is declared in a source file rather
// than a header.
QTEST_GUILESS_MAIN(TestChecksEntry)
#include "test_ChecksEntry.moc"
