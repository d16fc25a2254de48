/*
 * Runs one select and passes its rows on as text through a callback. The call wraps the callback
 * in a sink, the reader feeds the sink, and a failed status is turned into the register's message.
 */
#include "register/PgTextRows.h"

#include "framework/data/FailureText.h"
#include "register/RegisterMessages.h"

#include "platform/data/PacketSink.h"
#include "platform/data/PgRows.h"
#include "platform/data/SqlEngine.h"

namespace rpt::reg {

namespace {

class RowSink final : public TPacketSink {
public:
    RowSink(int columns, const std::function<void(const QByteArrayView*)>& row)
        : columns_(columns), row_(row) {}
    void addRow(const QSqlQuery&, int) override {}
    bool acceptsText() const override { return true; }
    void addTextRow(const TFieldDefs& defs, const QByteArrayView* values) override {
        // The callback may read columns_ values from the array, so a narrower row must not reach
        // it.
        if (defs.Count() >= columns_) row_(values);  // else not the statement asked for
    }

private:
    int columns_;
    // A reference, not a copy: the callback must outlive the sink, which here lives only for one
    // pgTextRows call.
    const std::function<void(const QByteArrayView*)>& row_;
};

}  // namespace

bool pgTextRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                bool planForValues, int columns,
                const std::function<void(const QByteArrayView* values)>& row, QString* error) {
    RowSink sink(columns, row);
    TFieldDefs defs;
    pgrows::Result result;
    const TServerStatus st =
        pgrows::read(db, TSqlEngine(db), sql, values, true, defs, {}, sink, result,
                     planForValues ? pgrows::Planning::ForValues : pgrows::Planning::Kept, true);
    if (st) return true;
    // As the driver's failures read: the engine's text and its code.
    const QString native = st.nativeText.trimmed().isEmpty() ? st.message : st.nativeText.trimmed();
    *error = FailureMessage(TFailureCause::engineText(native, st.nativeCode), msg::kSqlFailed);
    return false;
}

}  // namespace rpt::reg
