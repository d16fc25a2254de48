/*
 * Runs one search statement through pgrows::read and gathers its rows as FoundRow values. The
 * reader hands each row's text to a sink, which appends to a list local to the call, so nothing is
 * kept between calls. The caller gets the whole list, or nullopt with *error set.
 */
#include "register/RegisterFindPg.h"

#include "register/RegisterConnection.h"
#include "register/RegisterMessages.h"

#include "platform/data/PacketSink.h"
#include "platform/data/PgRows.h"
#include "platform/data/SqlEngine.h"

#include <QSqlQuery>

namespace rpt::reg {

namespace {

// The columns of the search's statements, in their order (see selectColumns).
class FoundRowSink final : public TPacketSink {
public:
    explicit FoundRowSink(QList<FoundRow>& rows) : rows_(rows) {}
    void addRow(const QSqlQuery&, int) override {}
    bool acceptsText() const override { return true; }
    void addTextRow(const TFieldDefs& defs, const QByteArrayView* v) override {
        // Guards the reads up to v[10] below; a narrower row is skipped without an error.
        if (defs.Count() < 11) return;  // not a statement of the search
        const auto text = [&](int i) { return QString::fromUtf8(v[i].data(), v[i].size()); };
        FoundRow r;
        // fromRawData wraps the bytes without copying them, so the number is parsed at once, while
        // the view is still valid.
        r.number = QByteArray::fromRawData(v[0].data(), v[0].size()).toLongLong();
        r.received = text(1);
        r.receivedRoc = text(2);
        r.kind = text(3);
        r.regno = text(4);
        r.company = text(5);
        r.cname = text(6);
        r.status = text(7);
        r.clerk = text(8);
        r.remark = text(9);
        r.checkMessage = text(10);
        rows_.append(std::move(r));
    }

private:
    QList<FoundRow>& rows_;
};

}  // namespace

std::optional<QList<FoundRow>> pgFoundRows(const QSqlDatabase& db, const FindStatement& s,
                                           bool planForValues, QString* error) {
    QList<FoundRow> rows;
    FoundRowSink sink(rows);
    TFieldDefs defs;
    pgrows::Result result;
    // The planForValues argument decides the planning here; the statement's own flag of that name
    // is not read.
    const TServerStatus st = pgrows::read(db, TSqlEngine(db), s.sql, s.values, true, defs, {},
                                          sink, result,
                                          planForValues ? pgrows::Planning::ForValues
                                                        : pgrows::Planning::Kept,
                                          true);  // a packet's rows at most
    // Rows gathered before a failure are dropped with the local list.
    if (!st) {
        // As the driver's failures read: the engine's text and its code.
        QString native = st.nativeText.trimmed().isEmpty() ? st.message : st.nativeText.trimmed();
        // Text "x" with code "42P01" becomes "x [42P01]".
        if (!st.nativeCode.isEmpty()) native += QStringLiteral(" [%1]").arg(st.nativeCode);
        *error = QString::fromUtf16(msg::kSqlFailed).arg(native);
        return std::nullopt;
    }
    return rows;
}

}  // namespace rpt::reg
