/*
 * Builds records whose contents follow from one number and recognises them again when read back.
 * fillGeneration spreads a tag such as GEN12 over the record; generationOf parses it from the
 * company name and requires the other values it checks to agree. Both take the list size from
 * factoriesOf, so a record filled with a different explicit count yields -1.
 */
#include "tests/robust/RobustRecord.h"

#include <QStringList>

namespace robust {

int factoriesOf(int gen) {
    // Runs from 400 to 1300 in a cycle of seven: generation 6 has 1300 factories, generation 7 has
    // 400 again.
    return 400 + (gen % 7) * 150;
}

void fillGeneration(rpt::ApplicationRecord& record, int gen, int factories) {
    // Zero is kept and gives an empty list; only a negative count selects the default.
    if (factories < 0) factories = factoriesOf(gen);
    const QByteArray tag = "GEN" + QByteArray::number(gen);
    record.ChooseNewClass();
    record.setKindChecked(1, true);
    record.setValue(rpt::Field::Company, tag);
    record.setValue(rpt::Field::Regno, "12345678");
    record.setValue(rpt::Field::CName, tag);
    for (int i = 0; i < factories; ++i) {
        auto e = record.AppendEntry(rpt::ListId::Factories);
        e[rpt::FactoryRegno] = QByteArray::number(20000000 + i);
        e[rpt::FactoryName] = tag;
        e[rpt::FactoryAddress] = tag + " \xB3\x5C\xA5\x5C\xBB\x5C";  // 許功蓋: second bytes 0x5C
    }
    record.AppendEntry(rpt::ListId::SeriesModels)[0] = tag;
    // Only the last two digits are used, so the length stays fixed: generation 107 gives
    // 8504400007A.
    record.AppendEntry(rpt::ListId::ClassificationCodes)[0] =
        "85044000" + QByteArray::number(gen % 100).rightJustified(2, '0') + "A";
}

int generationOf(const rpt::ApplicationRecord& record) {
    const QByteArray company = record.value(rpt::Field::Company);
    if (!company.startsWith("GEN")) return -1;
    bool ok = false;
    const int gen = company.mid(3).toInt(&ok);
    if (!ok || record.value(rpt::Field::CName) != company) return -1;
    const rpt::EntryList& f = record.entries(rpt::ListId::Factories);
    if (f.size() != factoriesOf(gen)) return -1;
    for (const rpt::Entry& e : f)
        if (e[rpt::FactoryName] != company) return -1;
    const rpt::EntryList& s = record.entries(rpt::ListId::SeriesModels);
    // The size is tested first, so an empty list is never indexed.
    if (s.size() != 1 || s[0][0] != company) return -1;
    return gen;
}

void fillApplicant(rpt::ApplicationRecord& record, int n, int companyBytes) {
    // Pads but never cuts: 42 becomes 00000042.
    const QByteArray regno = QByteArray::number(n).rightJustified(8, '0');
    record.setValue(rpt::Field::Regno, regno);
    record.setValue(rpt::Field::Company,
                    companyBytes > 0 ? QByteArray(companyBytes, 'C') : "CO" + regno);
    record.setValue(rpt::Field::Tel, "02-" + regno);
}

QString describe(const rpt::ApplicationRecord& record) {
    QStringList parts;
    // Hex digits never contain the separator, and bytes that are not valid text still compare
    // exactly.
    for (int f = 0; f < rpt::kFieldCount; ++f)
        parts.append(QString::fromLatin1(record.value(rpt::Field(f)).toHex()));
    for (int l = 0; l < rpt::kListCount; ++l)
        for (const rpt::Entry& e : record.entries(rpt::ListId(l)))
            for (const QByteArray& v : e) parts.append(QString::fromLatin1(v.toHex()));
    return parts.join(u'|');
}

}  // namespace robust
