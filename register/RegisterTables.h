// The register's tables, derived from the record's field and list tables: one row per received
// application in "application", one table per detail list with the entry's position. Every
// record value is kept twice: its raw bytes ("<column>_raw", bytes that are not Big5 cannot
// live in text) and its decoded text for searching ("<column>").
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rpt::reg {

// A record field kept in the application row (the legacy codes Code, Code1, Code2 are always
// empty once a file is read, their values having moved to the classification codes).
struct FieldColumn {
    Field field;
    QString column;
};

struct DetailTable {
    ListId list;
    QString table;
    QStringList columns;  // one per entry field, in the list's field order
};

const QList<FieldColumn>& fieldColumns();
const QList<DetailTable>& detailTables();
const DetailTable& detailTable(ListId list);

// The statuses of an application, the first being that of a new one.
QStringList statuses();
inline constexpr char kStatusReceived[] = "收件";

}  // namespace rpt::reg
