/*
 * Builds the register's table and column names from the record's own definitions, once, on first
 * use; a field or list added to those definitions therefore changes the names the store expects in
 * the database.
 */
#include "register/RegisterTables.h"

#include "app/core/RecordTables.h"

namespace rpt::reg {

const QList<FieldColumn>& fieldColumns() {
    static const QList<FieldColumn> columns = [] {
        QList<FieldColumn> c;
        for (const FieldDef& d : fieldDefs()) {
            if (d.field == Field::Code || d.field == Field::Code1 || d.field == Field::Code2)
                continue;
            // Lower-cased with no underscore put in, unlike the table names below: "CName" gives
            // "cname".
            c.append({d.field, QString::fromLatin1(d.name).toLower()});
        }
        return c;
    }();
    return columns;
}

const QList<DetailTable>& detailTables() {
    static const QList<DetailTable> tables = [] {
        QList<DetailTable> t;
        for (const ListDef& l : listDefs()) {
            DetailTable d{l.id, {}, {}};
            // "ClassificationCodes" -> "classification_codes"
            for (const char* p = l.name; *p; ++p) {
                const QChar ch = QLatin1Char(*p);
                if (ch.isUpper() && !d.table.isEmpty()) d.table += u'_';
                d.table += ch.toLower();
            }
            for (const EntryFieldDef& f : l.fields)
                d.columns.append(QString::fromLatin1(f.name).toLower());
            t.append(d);
        }
        return t;
    }();
    return tables;
}

const DetailTable& detailTable(ListId list) {
    // The enum value is the index, which holds only while listDefs() has every ListId in enum
    // order, starting from 0.
    return detailTables()[static_cast<int>(list)];
}

QStringList statuses() {
    return {QString::fromUtf8(kStatusReceived), QStringLiteral("審查中"), QStringLiteral("核准"),
            QStringLiteral("退件")};
}

}  // namespace rpt::reg
