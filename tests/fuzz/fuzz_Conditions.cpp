// libFuzzer harness for the query-condition builder over what a user types into a query field.
// The first byte picks the field (text, integer, date, time, boolean, currency), the comparison,
// the joiner, the prefix range and the engine; the rest is the typed text (UTF-8). Besides
// crashes it checks the builder's promise that no typed value becomes SQL text: the bound form
// exists exactly where the text form does, every value travels as a placeholder, and the bound
// SQL is the same as for a harmless value of the field but for the placeholders' values.
#include "framework/data/TSQLScript.h"
#include "platform/data/TClientDataSet.h"

#include "tests/fuzz/FuzzRequire.h"

#include <QDate>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

struct Probe {
    Probe() {
        ds.FieldDefs().Add({QStringLiteral("NAME"), ftString, 40});
        ds.FieldDefs().Add({QStringLiteral("AMOUNT"), ftInteger});
        ds.FieldDefs().Add({QStringLiteral("D"), ftDate});
        ds.FieldDefs().Add({QStringLiteral("T"), ftTime});
        ds.FieldDefs().Add({QStringLiteral("FLAG"), ftBoolean});
        ds.FieldDefs().Add({QStringLiteral("MONEY"), ftCurrency});
        ds.CreateDataSet();
        ds.Append();
    }
    TClientDataSet ds;
};

const QVariant kHarmless[] = {QStringLiteral("a"), 1, QDate(2024, 1, 2), QTime(10, 20), true, 1.5};

// The bound SQL with every placeholder's name made the same.
QString shape(const QString& sql) {
    static const QRegularExpression placeholder(QStringLiteral(":qc[0-9]+"));
    return QString(sql).replace(placeholder, QStringLiteral(":qc"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static Probe probe;
    const uint8_t pick = data[0];
    const int fieldIndex = pick % 6;
    TField* field = probe.ds.Fields(fieldIndex);
    TSQLScript script;
    script.setCommand(TSQLComm((pick / 6) % 6));
    script.setOperation((pick & 0x40) ? soOR : soAND);
    script.setPrefixAsRange(pick & 0x80);
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        field->SetText(typed);
    } catch (...) {
        return 0;  // text the field's type does not take: the entry control says so
    }
    for (TEngineKind engine : {TEngineKind::Unknown, TEngineKind::SQLite, TEngineKind::PostgreSQL}) {
        TSQLConditions c;
        c.engine = engine;
        const QString text = script.GetCondition(field);
        require(script.AddCondition(field, c) == !text.isEmpty());
        require(c.lines.size() == c.textLines.size());
        if (text.isEmpty()) continue;
        require(c.lines.size() == 1 && c.textLines.first() == text);
        static const QRegularExpression placeholder(QStringLiteral(":qc[0-9]+"));
        require(c.lines.first().count(placeholder) == c.params.size() && !c.params.isEmpty());

        // The same condition for a harmless value of the field's type.
        const QString prefix = field->Text();
        if (fieldIndex == 0 && script.PrefixAsRange() && script.Command() == scLIKE &&
            TSQLScript::PrefixSuccessor(prefix).isEmpty())
            continue;  // a prefix of U+10FFFF alone has no upper bound: one placeholder less
        field->SetValue(kHarmless[fieldIndex]);
        TSQLConditions harmless;
        harmless.engine = engine;
        require(script.AddCondition(field, harmless));
        require(shape(harmless.lines.first()) == shape(c.lines.first()));
        field->SetText(typed);
    }
    return 0;
}
