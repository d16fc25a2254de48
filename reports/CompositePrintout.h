// The paper application: the document list, the application form, the code page and, for each
// list with two or more entries, its attachment, in that order. The forms are made once and
// keep the texts of the last print; build() fills them again from the record every time.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "platform/report/CompositeReport.h"
#include "reports/MCN9160_R01.h"
#include "reports/MCN9160_R01_2.h"
#include "reports/MCN9160_R03.h"
#include "reports/RPT1106R02_2.h"
#include "reports/RPT1106R02_3.h"
#include "reports/RPT1106R02_4.h"
#include "reports/RPT1106R02_5.h"

#include <QString>
#include <QStringList>

namespace rpt {

class CompositePrintout {
public:
    CompositePrintout();
    CompositePrintout(const CompositePrintout&) = delete;
    CompositePrintout& operator=(const CompositePrintout&) = delete;

    // Works out Kind (KindCode), fills the pages and lays out the document.
    report::Document build(ApplicationRecord& record);

    // The values the last build could not print whole (the form cuts them), by name.
    const QStringList& cutValues() const { return cut_; }

    report::CompositeReport& composite() { return QRCompositeReport1; }
    TMCN9160_REP03& documentList() { return rep03_; }
    TMCN9160_REP01& applicationForm() { return rep01_; }
    TQuickReport1& codePage() { return codePage_; }
    TRPT1106_R02_2& factoryList() { return r02_2_; }
    TRPT1106_R02_3& seriesList() { return r02_3_; }
    TRPT1106_R02_4& testReportList() { return r02_4_; }
    TRPT1106_R02_5& codeList() { return r02_5_; }

private:
    void addReports(report::CompositeReport& composite);

    TMCN9160_REP03 rep03_;
    TMCN9160_REP01 rep01_;
    TQuickReport1 codePage_;
    TRPT1106_R02_2 r02_2_;
    TRPT1106_R02_3 r02_3_;
    TRPT1106_R02_4 r02_4_;
    TRPT1106_R02_5 r02_5_;
    report::CompositeReport QRCompositeReport1;
    ApplicationRecord* record_ = nullptr;
    QStringList cut_;
};

// The message panel's line for the values a print cut; empty when none was cut.
QString cutNotice(const QStringList& cut);

// The title of the rendered document.
QString printoutTitle();

// Renders the printout of the record to a PDF file as Print would show it, without a preview
// and without the completeness check (the caller runs it). Needs a QGuiApplication. The
// document's title is `title`, else printoutTitle(). On failure *error gets "Unable to write to
// <path>" and *cause why.
bool renderPdf(ApplicationRecord& record, const QString& path, QString* error,
               QString* cause = nullptr, const QString& title = {});

}  // namespace rpt
