#include "app/core/CompletenessCheck.h"

#include "app/core/CheckMessages.h"
#include "app/core/RecordTables.h"

namespace rpt {
namespace {

// A required plain field is empty only when it holds no byte at all: a blank passes.
std::optional<Gap> emptyField(const ApplicationRecord& record, Field f, Page page) {
    if (!record.value(f).isEmpty()) return std::nullopt;
    const FieldDef& desc = fieldDef(f);
    Gap gap;
    gap.message = QString::fromUtf16(desc.hint);
    gap.page = page;
    gap.focusControl = desc.control;
    return gap;
}

Gap listGap(const char16_t* message, Page page, ProductTab tab, ListId list, int field) {
    Gap gap;
    gap.message = QString::fromUtf16(message);
    gap.page = page;
    gap.tab = tab;
    gap.focusControl = listDef(list).fields[field].control;
    return gap;
}

}  // namespace

std::optional<Gap> CheckComplete(ApplicationRecord& record) {
    // The applicant page's required fields in their order on the page, not the tab order:
    // an empty record asks for the company first.
    for (Field f : {Field::Company, Field::Address, Field::Regno, Field::Officer, Field::Tel})
        if (auto gap = emptyField(record, f, Page::Applicant)) return gap;

    if (record.count(ListId::Factories) == 0)
        return listGap(msg::kFactoriesMissing, Page::Factories, ProductTab::None, ListId::Factories,
                       FactoryName);

    for (Field f : {Field::CName, Field::Type})
        if (auto gap = emptyField(record, f, Page::Product)) return gap;

    if (record.count(ListId::ClassificationCodes) == 0)
        return listGap(msg::kCodesMissing, Page::Product, ProductTab::Codes,
                       ListId::ClassificationCodes, 0);

    const QByteArray kind = record.KindCode();
    if (kind == "0") {
        Gap gap;
        gap.message = QString::fromUtf16(msg::kKindMissing);
        gap.page = Page::Kind;
        gap.pageBeforeMessage = true;
        return gap;
    }

    // Kinds 2, 3 and 4 continue an existing certificate: its number has all 14 bytes and
    // starts with the fixed "TA".
    if (kind > "1" && kind < "5") {
        const QByteArray certNo = record.value(Field::CertNo);
        if (certNo.size() <= 13 || !certNo.startsWith("TA")) {
            Gap gap;
            gap.message = QString::fromUtf16(msg::kCertNoWrong);
            gap.kind = MessageKind::Error;
            gap.page = Page::Kind;
            gap.focusControl = fieldDef(Field::CertNo).control;
            return gap;
        }
    }
    return std::nullopt;
}

}  // namespace rpt
