// Records for the printout tests: one entry of everything, and helpers to add entries.
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QByteArray>
#include <QString>

namespace fixture {

QByteArray big5(const char16_t* text);
// A new application (kind 1) with one factory, one code, one series model, one test report.
void fillOneOfEverything(rpt::ApplicationRecord& r);
void addFactories(rpt::ApplicationRecord& r, int n);
void addSeries(rpt::ApplicationRecord& r, int n);
void addTestReports(rpt::ApplicationRecord& r, int n);
void addCodes(rpt::ApplicationRecord& r, int n);
void setList(rpt::ApplicationRecord& r, rpt::ListId list, int n);

}  // namespace fixture
