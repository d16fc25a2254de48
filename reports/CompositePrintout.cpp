/*
 * Assembles the printed application from forms that are kept between prints. build() lends the
 * record to addReports() through record_ while the composite calls back for its pages; the pages
 * are filled and added there, and the names of values cut short collect in cut_.
 */
#include "reports/CompositePrintout.h"

#include "platform/report/ReportPainter.h"

namespace rpt {

CompositePrintout::CompositePrintout() {
    QRCompositeReport1.settings = report::PrintSettings{};  // one copy, simplex, all pages, A4
    // The callback keeps this object's address, so a copied or moved printout would call into the
    // wrong object.
    QRCompositeReport1.onAddReports = [this](report::CompositeReport& c) { addReports(c); };
}

report::Document CompositePrintout::build(ApplicationRecord& record) {
    record_ = &record;
    cut_.clear();
    report::Document doc = QRCompositeReport1.build();
    // Outside build() the pointer stays null, and addReports() then adds nothing.
    record_ = nullptr;
    return doc;
}

void CompositePrintout::addReports(report::CompositeReport& composite) {
    if (!record_) return;
    ApplicationRecord& record = *record_;
    // Must come before the fill, which reads the kind to choose the tick box.
    record.KindCode();
    composite.add(&rep03_);
    FillApplicationForm(record, rep01_, codePage_, &cut_);
    composite.add(&rep01_);
    composite.add(&codePage_);
    const std::pair<ListId, AttachmentForm*> attachments[] = {
        {ListId::Factories, &r02_2_},
        {ListId::SeriesModels, &r02_3_},
        {ListId::TestReports, &r02_4_},
        {ListId::ClassificationCodes, &r02_5_},
    };
    // A list of one entry is printed on the form itself.
    for (const auto& [list, form] : attachments) {
        if (record.count(list) >= 2) {
            form->FillLines(record);
            composite.add(form);
        }
    }
}

QString cutNotice(const QStringList& cut) {
    if (cut.isEmpty()) return {};
    return QStringLiteral("申請書印不下而截斷：") + cut.join(QStringLiteral("、"));
}

QString printoutTitle() {
    return QString::fromUtf16(u"商品型式認可申請書");
}

bool renderPdf(ApplicationRecord& record, const QString& path, QString* error, QString* cause,
               const QString& title) {
    CompositePrintout printout;
    return report::writePdf(printout.build(record), path, error,
                            title.isEmpty() ? printoutTitle() : title, cause);
}

}  // namespace rpt
