/*
 * Fills an application record with generated entries whose text follows from their position in the
 * list, so a test can state the exact printed text. The add helpers append and number on from the
 * entries already there, while setList empties the list first and so numbers from 1 again. Chinese
 * text passes through big5, because the record is given its values as bytes in code page 950.
 * fillOneOfEverything uses the same helpers, so a later addFactories(r, 1) creates factory 2.
 */
#include "ReportsFixture.h"

#include "platform/text/Cp950.h"

using namespace rpt;

namespace fixture {

QByteArray big5(const char16_t* text) {
    return cp950::encodeChecked(QStringView(text));
}

void addFactories(ApplicationRecord& r, int n) {
    for (int i = 0; i < n; ++i) {
        // Taken before the append: with one factory present, k is 2, giving number 12345672 and a
        // name ending in 2.
        const int k = r.count(ListId::Factories) + 1;
        auto e = r.AppendEntry(ListId::Factories);
        e[FactoryRegno] = QByteArray::number(12345670 + k);
        e[FactoryName] = big5(u"大同電機廠") + QByteArray::number(k);
        e[FactoryAddress] = big5(u"台北市中山區民生東路") + QByteArray::number(k) + big5(u"號");
    }
}

void addSeries(ApplicationRecord& r, int n) {
    for (int i = 0; i < n; ++i) {
        const int k = r.count(ListId::SeriesModels) + 1;
        r.AppendEntry(ListId::SeriesModels)[0] = "TS-" + QByteArray::number(100 + k);
    }
}

void addTestReports(ApplicationRecord& r, int n) {
    for (int i = 0; i < n; ++i) {
        const int k = r.count(ListId::TestReports) + 1;
        auto e = r.AppendEntry(ListId::TestReports);
        e[ReportLabNo] = "SL2-IN-E-" + QByteArray::number(k);
        e[ReportNo] = "RPT" + QByteArray::number(9000 + k);
    }
}

void addCodes(ApplicationRecord& r, int n) {
    for (int i = 0; i < n; ++i) {
        const int k = r.count(ListId::ClassificationCodes) + 1;
        // k = 1 gives 85287100001A, the code the tests expect first.
        r.AppendEntry(ListId::ClassificationCodes)[0] =
            "85287" + QByteArray::number(100000 + k) + "A";
    }
}

void setList(ApplicationRecord& r, ListId list, int n) {
    // Without this the new entries would follow the old ones. Certificates have no generator, so
    // that list just ends up empty.
    r.clearList(list);
    switch (list) {
        case ListId::Factories:
            addFactories(r, n);
            break;
        case ListId::SeriesModels:
            addSeries(r, n);
            break;
        case ListId::TestReports:
            addTestReports(r, n);
            break;
        case ListId::ClassificationCodes:
            addCodes(r, n);
            break;
        case ListId::Certificates:
            break;
    }
}

void fillOneOfEverything(ApplicationRecord& r) {
    r.ChooseNewClass();
    r.setValue(Field::Regno, "12345678");
    r.setValue(Field::Company, big5(u"大同股份有限公司"));
    r.setValue(Field::Address, big5(u"台北市中山區中山北路三段22號"));
    r.setValue(Field::Name, big5(u"林挺生"));
    r.setValue(Field::Officer, big5(u"王小明"));
    r.setValue(Field::Tel, "02-25925252");
    r.setValue(Field::Fax, "02-25915185");
    r.setValue(Field::Email, "service@tatung.com");
    r.setValue(Field::CName, big5(u"液晶顯示器"));
    r.setValue(Field::EName, "LCD Monitor");
    r.setValue(Field::Type, "L17AMTN");
    addFactories(r, 1);
    addCodes(r, 1);
    addSeries(r, 1);
    addTestReports(r, 1);
}

}  // namespace fixture
