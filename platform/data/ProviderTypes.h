// What passes between a client data set and a provider: the kinds of change, one change of the
// log (the row's current and original values), one refused change with its error code, and the
// codes themselves. Codes 1, 9729 and 9996 have fixed meanings; every other refusal has a code
// of its own, with the engine's code and text kept beside it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

namespace updcode {
constexpr int ChangedByOther = 1;      // update or delete found no row with the original values
constexpr int DuplicateInsert = 9729;  // a new row's key (or unique value) exists already
constexpr int DuplicateUpdate = 9996;  // a changed row's key (or unique value) exists already
constexpr int ReadOnly = 9801;         // the provider has no key columns
constexpr int NulCharacter = 9802;     // a text value holds U+0000
constexpr int ForeignKey = 9803;
constexpr int NotNull = 9804;
constexpr int Check = 9805;
constexpr int Busy = 9806;
constexpr int ConnectionLost = 9807;
constexpr int Other = 9808;       // any other refusal of the engine
constexpr int NotApplied = 9809;  // not tried: the apply stopped after too many errors
constexpr int BadChange = 9810;   // the change names no column of the table, or lacks its key
}  // namespace updcode

struct TProviderChange {
    TUpdateKind kind = ukModify;
    QVector<QVariant> current;   // by the field names given with the changes
    QVector<QVariant> original;  // the fetched values (empty for an insert)
    // The engine's own text of an original value that the value cannot hold exactly (a NUMERIC
    // beyond a double, a time to the microsecond): compared in its place. Empty, or an invalid
    // entry, where the original value serves.
    QVector<QVariant> exact;
    int tag = 0;                 // the caller's own number for the row
};

struct TProviderError {
    int tag = 0;
    TUpdateKind kind = ukModify;
    int errorCode = 0;
    QString message;  // Traditional Chinese
    QString nativeCode;
    QString nativeText;
};
