// The provider's reading of one row again by its key, for a change another user's change
// refused: the client takes the stored values as the row's originals.
#include "platform/data/DataMessages.h"
#include "platform/data/SqlEngine.h"
#include "platform/data/TProvider.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

bool TProvider::RefreshRow(const QStringList& fieldNames, QVector<QVariant>& values,
                           TServerStatus& status, QVector<QVariant>* exact) {
    status = TServerStatus::success();
    if (exact) exact->fill(QVariant(), values.size());
    if (IsReadOnly() || values.size() != fieldNames.size()) {
        status = TServerStatus::failure(datamsg::badChange(providerName_));
        return false;
    }
    QSqlDatabase db = server_.database();
    if (!db.isOpen()) {
        status = TServerStatus::failure(datamsg::notConnected());
        return false;
    }
    const QSqlRecord table = db.record(tableName_);
    if (table.isEmpty()) {
        status = TServerStatus::failure(datamsg::badChange(tableName_));
        return false;
    }
    QList<int> positions;
    QStringList columns;
    // On PostgreSQL the numbers and times also as the engine's text, which the client keeps
    // beside the value to find the row again exactly.
    QList<int> textOf;  // position in `values` of each text column after the values
    for (int i = 0; i < fieldNames.size(); ++i) {
        const int t = table.indexOf(fieldNames[i]);
        if (t < 0) continue;
        positions << i;
        columns << TSqlEngine::quoteIdentifier(table.fieldName(t));
    }
    if (exact && engine_.keepsExactText())
        for (int j = 0; j < positions.size(); ++j) {
            const int type = table.field(table.indexOf(fieldNames[positions[j]])).metaType().id();
            if (type == QMetaType::Double || type == QMetaType::QTime ||
                type == QMetaType::QDateTime) {
                textOf << positions[j];
                columns << QStringLiteral("CAST(") + columns[j] + QStringLiteral(" AS TEXT)");
            }
        }
    QStringList terms;
    QVariantList keyValues;
    for (const QString& k : keyFields_) {
        int at = -1;
        for (int i = 0; i < fieldNames.size() && at < 0; ++i)
            if (fieldNames[i].compare(k, Qt::CaseInsensitive) == 0) at = i;
        const int t = table.indexOf(k);
        if (at < 0 || t < 0 || values[at].isNull()) {
            status = TServerStatus::failure(datamsg::badChange(k));
            return false;
        }
        terms << TSqlEngine::quoteIdentifier(table.fieldName(t)) + QStringLiteral(" = ?");
        keyValues << values[at];
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + TSqlEngine::quoteIdentifier(tableName_) +
                        QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : std::as_const(keyValues)) q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        status = engine_.failure(q.lastError(), datamsg::statementFailed());
        return false;
    }
    if (!q.next()) return false;
    for (int j = 0; j < positions.size(); ++j) {
        QVariant v = q.value(j);
        // Kept in the type the row was fetched in, so that comparing with it stays exact.
        const QVariant& before = values[positions[j]];
        if (!v.isNull() && !before.isNull() && v.metaType() != before.metaType()) {
            QVariant converted = v;
            if (converted.convert(before.metaType())) v = converted;
        }
        values[positions[j]] = v;
    }
    for (int j = 0; j < textOf.size(); ++j) {
        const QVariant text = q.value(static_cast<int>(positions.size()) + j);
        if (!text.isNull()) (*exact)[textOf[j]] = text.toString();
    }
    q.finish();
    return true;
}
